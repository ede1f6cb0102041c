// Graphs and data on paper: the one printer of the process, the print dialogs, the print job
// with its abort dialog, and the print preview. Output to a file goes to a temporary file in the
// same folder, renamed only when the job completes.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPrinter;
class QPushButton;

namespace velmora {

struct GraphAttr;

// The printer shared by printer setup, graph printing and data printing: the chosen printer and
// its settings are kept until the program ends. A PDF file where no printer is installed.
QPrinter& SharedPrinter();

// True while a print job runs; a second print or a copy is refused with a beep.
bool PrintJobRunning();

// Printer setup (command 491): the page setup dialog on the shared printer.
int HandlePrintSetup(QWidget* owner);
// Prints the graph of g (graph command 4): the print dialog with its "Black and white / Colour"
// tab, black and white selected at every print. 1 after a job, a cancelled dialog or an error.
int HandleGraphPrint(QWidget* graph, const GraphAttr& g);
// Prints the data set (command 492) over as many pages as it takes.
int HandleDataPrint(QWidget* mainWindow);
// The print preview of a graph.
void ShowGraphPrintPreview(QWidget* graph, const GraphAttr& g);

// For tests and scripts: the next print dialogs start with PDF output to path ("" to leave the
// printer's own choice).
void SetPrintOutputFile(const QString& path);

// The modeless dialog of a running job: the job's text, the page, Cancel.
class PrintAbortDialog : public QDialog {
    Q_OBJECT
  public:
    PrintAbortDialog(QWidget* parent, const QString& text);
    void setPage(int page);
    bool aborted() const { return aborted_; }

  protected:
    void reject() override;

  private:
    QLabel* page_;
    QPushButton* cancel_;
    bool aborted_ = false;
};

}  // namespace velmora
