// RankedList: the fitted models beside the data grid as a table (rank, model, parameters, S, r,
// adjusted R², AICc, score), sortable by any column; a double click or Enter on a row sends that
// model's command, which brings its graph forward.
#pragma once

#include <QTableWidget>
#include <map>
#include <vector>

namespace velmora {

class RankedList : public QTableWidget {
    Q_OBJECT
  public:
    enum Column { kRank, kModel, kParams, kS, kR, kR2Adj, kAICc, kScore, kColumns };
    explicit RankedList(QWidget* parent = nullptr);
    // The ranking changed: the table is rebuilt once the events in hand are done (a Fitscout
    // run changes it after every model), at once with now.
    void refresh(bool now = false);
    int rowsListed() const { return rowCount(); }
    int rowY(int row) const;     // the centre of a row in the viewport, for clicks
    int modelAt(int row) const;  // the model id shown in a row (as sorted), 0 for none

  protected:
    void keyPressEvent(QKeyEvent* ev) override;

  private:
    struct Figures {
        // What the row was computed from; a refit or new data computes it again.
        double s = 0, r = 0;
        int nPoints = 0;
        std::vector<double> coef;
        int nParams = 0;
        bool hasR2Adj = false, hasAICc = false;
        double r2adj = 0, aicc = 0;
    };
    void rebuild();
    void open(int row);
    const Figures& figuresOf(int id);
    std::map<int, Figures> cache_;
    bool pending_ = false;
};

}  // namespace velmora
