/*
 * Runs the two dialogs that edit a graph window's record in place. RecordDialog copies the record
 * when it is built; apply() lets the derived applyFields() carry the widgets into the record and
 * then repaints the window. reject() puts the copy back, so Cancel also undoes earlier Applies,
 * while Apply to All renews the copy. Colours and the point type go into the record as soon as
 * they are chosen and rely on the same restore. The Run functions test that the window has a
 * record before they build a dialog, since the constructors dereference it.
 */
#include "ui/dialogs/graphdialogs.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "commands/graphdialogrules.h"
#include "core/autoscale.h"
#include "core/curvefit.h"
#include "core/gqueue.h"
#include "files/settings.h"
#include "platform/paths.h"
#include "ui/dialogs/dialogkit.h"
#include "ui/dialogs/spinarrows.h"
#include "ui/graphwindow.h"
#include "ui/qtcanvas.h"

namespace velmora {

namespace {

// A colour swatch: the colour framed in black.
class Swatch : public QWidget {
  public:
    explicit Swatch(QWidget* parent) : QWidget(parent) { setFixedSize(36, 18); }
    void setColor(const QColor& c) {
        color_ = c;
        update();
    }
    QColor color() const { return color_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), color_);
        p.setPen(Qt::black);
        // A one-pixel pen draws the right and bottom lines just outside the rectangle it is given.
        // For the 36 by 18 swatch the rectangle is cut to 35 by 17, so those lines fall on column
        // 35 and row 17, still inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

  private:
    QColor color_;
};

// A COLORREF has red in its lowest byte, then green, then blue, the reverse of the usual RRGGBB
// notation. Red 255, green 128, blue 0 gives 0x0080FF. Alpha is dropped.
COLORREF ToColorRef(const QColor& c) {
    return static_cast<COLORREF>(c.red()) | static_cast<COLORREF>(c.green()) << 8 |
           static_cast<COLORREF>(c.blue()) << 16;
}

// The 16 custom colours, kept for the life of the process and shared by every colour choice.
QColor CustomColors[16];

QPushButton* PlainButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    // Push buttons in a QDialog are auto-default, so Enter would press the one with the focus;
    // switching this off leaves Enter to OK.
    b->setAutoDefault(false);
    return b;
}

QLabel* RightLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The buddy gives the label's & letter its effect: Alt with that letter moves the focus to the
    // field.
    l->setBuddy(buddy);
    return l;
}

// The tick formats in the order the dialog offers them.
constexpr uint8_t kTickChoices[] = {kTickAuto, kTickScientific, kTickFixed, kTickGeneral};

// An axis title as the record keeps it: one line (control characters become blanks), at most
// kMaxAxisTitle bytes of UTF-8, never cut inside a character.
std::string TitleText(const QString& text) {
    std::string s = text.toStdString();
    for (char& ch : s)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = ' ';
    if (s.size() > kMaxAxisTitle) {
        // s[n] is the first byte to be dropped. If it is a continuation byte (10xxxxxx), the cut
        // would split a character, so n steps back to that character's lead byte, which goes too.
        // A two-byte character lying across the limit has its second byte at n; one step back
        // drops both of its bytes.
        std::size_t n = kMaxAxisTitle;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
        s.resize(n);
    }
    return s;
}

// Selects the field a refused Apply names.
template <class Map>
void SelectBad(const Map& fields, const DataToolOutcome& o) {
    // A refusal may name a control that has no field in this map; the focus then stays where it
    // is.
    auto it = fields.find(o.control);
    if (it != fields.end()) it->second->selectFrom(o.badPosition < 0 ? 0 : o.badPosition);
}

}  // namespace

// What is saved is the record as it stands, so texts typed since the last Apply are not part of
// it. A result of 0 from SaveGraphAttr counts as success.
void SaveAsDefault(GraphAttr& g) {
    TellSettingsWrite(SaveGraphAttr(g) == 0, SettingsWrite::kAsked, "the defaults were not saved");
}

// ---- The record dialogs' common part ----

RecordDialog::RecordDialog(GraphWindow* window) : QDialog(window), window_(window) {
    // Taken in the base constructor, before the derived one creates a widget that could change the
    // record.
    backup_ = *record();
}

GraphAttr* RecordDialog::record() const {
    return window_->record();
}

bool RecordDialog::apply() {
    // Cleared first, so that after a refusal applied_ is false even when an earlier Apply went
    // through; applyToAll() reads it instead of the return value.
    applied_ = false;
    if (!applyFields()) return false;
    window_->update();
    applied_ = true;
    return true;
}

void RecordDialog::applyToAll() {
    apply();
    backup_ = *record();
    // Only values that passed the checks reach the other graphs. With the backup renewed above, a
    // later Cancel returns this graph to the state shared with them, not to the one from the
    // opening of the dialog.
    if (applied_) graphQueue.GlobalApply(*record());
}

void RecordDialog::accept() {
    // A refused field keeps the dialog open, with that field selected by applyFields().
    if (apply()) QDialog::accept();
}

void RecordDialog::reject() {
    // Escape and the window's close button also end in reject(), so they restore the record just
    // as Cancel does. The repaint is needed because earlier Applies may already be on the screen.
    CopyGraphAttributes(*record(), backup_, 1);
    window_->update();
    QDialog::reject();
}

// ---- Graph Attributes ----

GraphAttrDialog::GraphAttrDialog(GraphWindow* window) : RecordDialog(window) {
    setObjectName(QStringLiteral("graphAttrDialog"));
    setWindowTitle(QStringLiteral("Graph Attributes"));
    const GraphAttrFields in = GraphAttrDialogFields(*record());

    auto* sizes = new QGridLayout;
    struct SizeRow {
        int field, up, down;
        const char* label;
        // A reference into the local "in", which has to outlive the rows; it does, as both last
        // until the constructor returns.
        const std::string& text;
    };
    const SizeRow rows[] = {
        {kAttrPointSize, kAttrPointSizeUp, kAttrPointSizeDown, "Point &size:", in.pointSize},
        {kAttrLineWidth, kAttrLineWidthUp, kAttrLineWidthDown, "Line &width:", in.lineWidth},
        {kAttrGranularity, kAttrGranularityUp, kAttrGranularityDown, "&Granularity:", in.granularity}};
    int r = 0;
    for (const SizeRow& row : rows) {
        auto* f = new NumberField(kAttrTypedLength, this);
        f->setObjectName(QStringLiteral("field%1").arg(row.field));
        f->setText8(row.text);
        f->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
        auto* a = new SpinArrows(this);
        // Copied out of the row because the lambdas run long after the rows array is gone; they
        // capture the field pointer and the ids by value.
        const int up = row.up, down = row.down;
        connect(a, &SpinArrows::stepUp, this, [f, up] {
            int bad = 0;
            // An empty result leaves the text as it is. The position in bad is not used here: an
            // arrow does not select a faulty text, only applying does.
            if (auto t = AttrArrow(up, f->text8(), bad)) f->setText8(*t);
        });
        connect(a, &SpinArrows::stepDown, this, [f, down] {
            int bad = 0;
            if (auto t = AttrArrow(down, f->text8(), bad)) f->setText8(*t);
        });
        fields_[row.field] = f;
        arrows_[row.field] = a;
        sizes->addWidget(RightLabel(QLatin1String(row.label), f, this), r, 0);
        sizes->addWidget(f, r, 1);
        sizes->addWidget(a, r, 2);
        ++r;
    }
    auto* show = new QCheckBox(QStringLiteral("Show &data points"), this);
    show->setChecked(in.showDataPoints);
    auto* fill = new QCheckBox(QStringLiteral("&Fill points"), this);
    fill->setChecked(in.pointFill);
    boxes_[kAttrShowDataPoints] = show;
    boxes_[kAttrPointFill] = fill;
    auto* ptButton = PlainButton(QStringLiteral("Point &Type..."), this);
    buttons_[kAttrPointTypeButton] = ptButton;
    ptMenu_ = new QMenu(this);
    // An action group is exclusive by default, so checking one point type unchecks the one before.
    // The initial mark comes from the record; if no item matches, none is checked.
    auto* group = new QActionGroup(ptMenu_);
    for (const PointTypeItem& item : kPointTypeMenu) {
        QAction* a = ptMenu_->addAction(QLatin1String(item.text));
        a->setCheckable(true);
        a->setData(item.ptType);
        a->setChecked(record()->ptType == item.ptType);
        group->addAction(a);
        const int type = item.ptType;
        // Written straight to the record, without passing through applyFields(). This handler asks
        // for no repaint; that comes with the next apply() or reject().
        connect(
            a, &QAction::triggered, this, [this, type] { record()->ptType = static_cast<uint8_t>(type); });
    }
    connect(ptButton, &QPushButton::clicked, this, [this, ptButton] {
        // The button's lower left corner in screen coordinates, so the menu drops down beneath it.
        // popup() returns at once and the choice arrives through the actions' signals.
        ptMenu_->popup(ptButton->mapToGlobal(QPoint(0, ptButton->height())));
    });
    auto* left = new QVBoxLayout;
    left->addLayout(sizes);
    left->addWidget(show);
    left->addWidget(fill);
    left->addWidget(ptButton);
    left->addStretch();

    auto* colors = new QGroupBox(QStringLiteral("Colours"), this);
    auto* cg = new QGridLayout(colors);
    struct ColorRow {
        int control;
        const char* text;
    };
    const ColorRow colorRows[] = {{kAttrLineColor, "&Line..."},
                                  {kAttrDataPointColor, "&Points..."},
                                  {kAttrBackground, "&Background..."},
                                  {kAttrForeground, "F&oreground..."},
                                  {kAttrGridColor, "G&rid..."},
                                  {kAttrWindowFill, "Wi&ndow..."}};
    r = 0;
    for (const ColorRow& c : colorRows) {
        auto* b = PlainButton(QLatin1String(c.text), colors);
        b->setObjectName(QStringLiteral("color%1").arg(c.control));
        auto* s = new Swatch(colors);
        buttons_[c.control] = b;
        swatches_[c.control] = s;
        cg->addWidget(b, r, 0);
        cg->addWidget(s, r, 1);
        const int control = c.control;
        connect(b, &QPushButton::clicked, this, [this, control] { pickColor(control); });
        ++r;
    }
    // Needs the swatches_ map filled by the loop above, as it walks that map to give the swatches
    // their first colours.
    updateSwatches();

    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addSpacing(12);
    top->addWidget(colors);

    // The figure: titles, legend, ticks.
    const GraphAttr& g = *record();
    auto* figure = new QGroupBox(QStringLiteral("Figure"), this);
    auto* ff = new QFormLayout(figure);
    ff->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);  // as the fields above
    auto title = [figure](const std::string& text, const char* name, const char* accessible) {
        auto* e = new QLineEdit(QString::fromStdString(text), figure);
        e->setObjectName(QLatin1String(name));
        e->setAccessibleName(QLatin1String(accessible));
        // This limit counts UTF-16 units while the record's limit counts bytes of UTF-8, so a
        // title of accented letters can fit the field and still be too long. TitleText makes the
        // final cut when the fields are applied.
        e->setMaxLength(static_cast<int>(kMaxAxisTitle));
        e->setPlaceholderText(QStringLiteral("none"));
        return e;
    };
    xTitle_ = title(g.xTitle, "xTitle", "X axis title");
    yTitle_ = title(g.yTitle, "yTitle", "Y axis title");
    ff->addRow(QStringLiteral("&X title:"), xTitle_);
    ff->addRow(QStringLiteral("&Y title:"), yTitle_);
    legend_ = new QCheckBox(QStringLiteral("L&egend"), figure);
    legend_->setObjectName(QStringLiteral("legend"));
    legend_->setChecked(g.showLegend != 0);
    corner_ = new QComboBox(figure);
    corner_->setObjectName(QStringLiteral("legendCorner"));
    corner_->setAccessibleName(QStringLiteral("Legend corner"));
    corner_->addItems({QStringLiteral("Where it hides the fewest points"),
                       QStringLiteral("Top right"),
                       QStringLiteral("Top left"),
                       QStringLiteral("Bottom left"),
                       QStringLiteral("Bottom right")});
    corner_->setCurrentIndex(std::min<int>(g.legendCorner, 4));
    // The toggled signal comes only on a change, and the box was set before the connection below
    // exists, so the first state has to be set by hand.
    corner_->setEnabled(legend_->isChecked());
    connect(legend_, &QCheckBox::toggled, corner_, &QWidget::setEnabled);
    auto* legendRow = new QHBoxLayout;
    legendRow->addWidget(legend_);
    legendRow->addWidget(corner_, 1);
    ff->addRow(QString(), legendRow);
    ticks_ = new QComboBox(figure);
    ticks_->setObjectName(QStringLiteral("tickFormat"));
    ticks_->addItems({QStringLiteral("Round (0, 0.2, 0.4)"),
                      QStringLiteral("Classic (1.0e+00)"),
                      QStringLiteral("Fixed decimals"),
                      QStringLiteral("General (%g)")});
    // The combo index is a position in kTickChoices, so the items above must keep the order of
    // that table. A format missing from the table leaves the first entry selected.
    for (int i = 0; i < 4; ++i)
        if (kTickChoices[i] == g.tickFormat) ticks_->setCurrentIndex(i);
    decimals_ = new QSpinBox(figure);
    decimals_->setObjectName(QStringLiteral("tickDecimals"));
    decimals_->setAccessibleName(QStringLiteral("Tick decimals"));
    decimals_->setRange(0, kMaxTickDecimals);
    decimals_->setValue(g.tickDecimals);
    decimals_->setSuffix(QStringLiteral(" decimals"));
    decimals_->setEnabled(g.tickFormat == kTickFixed);
    connect(ticks_, &QComboBox::currentIndexChanged, decimals_, [this](int i) {
        decimals_->setEnabled(i >= 0 && i < 4 && kTickChoices[i] == kTickFixed);
    });
    auto* tickRow = new QHBoxLayout;
    tickRow->addWidget(ticks_, 1);
    tickRow->addWidget(decimals_);
    auto* ticksLabel = new QLabel(QStringLiteral("Tic&ks:"), figure);
    ticksLabel->setBuddy(ticks_);
    ff->addRow(ticksLabel, tickRow);

    // Styles: the curve's pen, the band, the error bars.
    curveStyle_ = new QComboBox(figure);
    curveStyle_->setObjectName(QStringLiteral("curveStyle"));
    curveStyle_->addItems({QStringLiteral("Solid"),
                           QStringLiteral("Dashed"),
                           QStringLiteral("Dotted"),
                           QStringLiteral("Dash-dot"),
                           QStringLiteral("Dash-dot-dot")});
    // Here the combo index is the pen style itself, from PS_SOLID (0) to PS_DASHDOTDOT (4), so the
    // items must stay in that order. A style outside this range is shown as Solid, and the next
    // Apply stores it as such.
    curveStyle_->setCurrentIndex(g.lineStyle >= 0 && g.lineStyle <= PS_DASHDOTDOT ? g.lineStyle : 0);
    ff->addRow(QStringLiteral("Cur&ve style:"), curveStyle_);
    bandStyle_ = new QComboBox(figure);
    bandStyle_->setObjectName(QStringLiteral("bandStyle"));
    bandStyle_->addItems({QStringLiteral("Filled, with its limits"),
                          QStringLiteral("Its limits only"),
                          QStringLiteral("Filled only")});
    bandStyle_->setCurrentIndex(std::min<int>(g.bandStyle, kLastBandStyle));
    ff->addRow(QStringLiteral("&Confidence band:"), bandStyle_);
    errorBars_ = new QCheckBox(QStringLiteral("Error bars of y ± σ, w&here the data have σ"), figure);
    errorBars_->setObjectName(QStringLiteral("errorBars"));
    errorBars_->setChecked(g.showErrorBars != 0);
    ff->addRow(QString(), errorBars_);

    // Faces: a family (the program's font first) and a size (the smallest: the program's).
    const QStringList families = QFontDatabase::families();
    const std::string* chosen[2] = {&g.labelFont, &g.titleFont};
    const uint8_t points[2] = {g.labelPoints, g.titlePoints};
    const char* const labels[2] = {"T&ick label font:", "Axis title fo&nt:"};
    const char* const names[2] = {"label", "title"};
    for (int k = 0; k < 2; ++k) {
        auto* family = new QComboBox(figure);
        family->setObjectName(QLatin1String(names[k]) + QStringLiteral("Font"));
        // Index 0 stands for an empty family name in the record. applyFields() tests the index and
        // not the text, so this entry must stay first.
        family->addItem(QStringLiteral("The program's font"));
        family->addItems(families);
        const QString want = QString::fromStdString(*chosen[k]);
        if (!want.isEmpty()) {
            // A family this system lacks stays chosen, drawn in the nearest the system has.
            int at = family->findText(want);
            if (at < 0) {
                family->addItem(want);
                at = family->count() - 1;
            }
            family->setCurrentIndex(at);
        }
        auto* size = new QSpinBox(figure);
        size->setObjectName(QLatin1String(names[k]) + QStringLiteral("Points"));
        size->setAccessibleName(QLatin1String(k == 0 ? "Tick label size" : "Axis title size"));
        // The range starts one below the smallest real size, because a spin box shows its special
        // text at its minimum. A stored 0, or anything else under kMinFontPoints, is shown as that
        // extra step, and applyFields() turns it back into 0.
        size->setRange(kMinFontPoints - 1, kMaxFontPoints);
        size->setSpecialValueText(QStringLiteral("Standard size"));
        size->setSuffix(QStringLiteral(" pt"));
        size->setValue(points[k] >= kMinFontPoints ? points[k] : kMinFontPoints - 1);
        fontFamily_[k] = family;
        fontPoints_[k] = size;
        auto* row = new QHBoxLayout;
        row->addWidget(family, 1);
        row->addWidget(size);
        auto* label = new QLabel(QLatin1String(labels[k]), figure);
        label->setBuddy(family);
        ff->addRow(label, row);
    }

    auto* box =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons_[kAttrApply] = box->button(QDialogButtonBox::Apply);
    buttons_[kAttrApplyToAll] = box->addButton(QStringLiteral("Apply to &All"), QDialogButtonBox::ActionRole);
    buttons_[kAttrSaveAsDefault] =
        box->addButton(QStringLiteral("Save as &Default"), QDialogButtonBox::ActionRole);
    // OK is left out, as it has to stay the default button.
    for (int c : {kAttrApply, kAttrApplyToAll, kAttrSaveAsDefault}) buttons_[c]->setAutoDefault(false);
    AddHelpButton(box, kHelpGraphAttrDialog);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Buttons with the apply or action role trigger neither accepted nor rejected of the box, so
    // they need their own connections to clicked and leave the dialog open.
    connect(buttons_[kAttrApply], &QPushButton::clicked, this, [this] { apply(); });
    connect(buttons_[kAttrApplyToAll], &QPushButton::clicked, this, [this] { applyToAll(); });
    connect(buttons_[kAttrSaveAsDefault], &QPushButton::clicked, this, [this] { SaveAsDefault(*record()); });

    auto* l = new QVBoxLayout(this);
    l->addLayout(top);
    l->addWidget(figure);
    l->addWidget(box);
    // pickColor() gets its colours through this member, so the way of asking can be exchanged
    // without touching the rest. No value means that the choice was cancelled.
    chooseColor = [this](const QColor& initial) -> std::optional<QColor> {
        QColorDialog d(initial, this);
        d.setOption(QColorDialog::DontUseNativeDialog);
        for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, CustomColors[i]);
        const bool ok = ExecDialog(d) == QDialog::Accepted;
        // Qt holds the custom colours in static storage, so they are copied in before the run and
        // out after it. They are read back even after Cancel, which gives up the chosen colour but
        // not the custom ones.
        for (int i = 0; i < 16; ++i) CustomColors[i] = QColorDialog::customColor(i);
        if (!ok) return std::nullopt;
        return d.selectedColor();
    };
    fields_[kAttrPointSize]->setFocus();
    fields_[kAttrPointSize]->selectAll();
}

void GraphAttrDialog::updateSwatches() {
    // The cast holds because the constructor puts nothing but Swatch objects into swatches_.
    for (auto& [control, w] : swatches_)
        static_cast<Swatch*>(w)->setColor(ToQColor(AttrColor(*record(), control)));
}

void GraphAttrDialog::pickColor(int control) {
    // A reference into the record, kept while the colour dialog runs, so the assignment below
    // changes the record directly. A cancelled or invalid choice leaves it untouched.
    COLORREF& c = AttrColor(*record(), control);
    if (std::optional<QColor> chosen = chooseColor(ToQColor(c)); chosen && chosen->isValid())
        c = ToColorRef(*chosen);
    updateSwatches();
}

bool GraphAttrDialog::applyFields() {
    GraphAttrFields in;
    in.pointSize = fields_[kAttrPointSize]->text8();
    in.lineWidth = fields_[kAttrLineWidth]->text8();
    in.granularity = fields_[kAttrGranularity]->text8();
    in.showDataPoints = boxes_[kAttrShowDataPoints]->isChecked();
    in.pointFill = boxes_[kAttrPointFill]->isChecked();
    // This step comes first because it is the only one that can refuse. On refusal the method
    // returns before titles, legend, ticks, styles and fonts are written, so those keep their
    // former values in the record.
    const DataToolOutcome o = ApplyGraphAttrFields(in, *record());
    if (!o.accepted()) {
        SelectBad(fields_, o);
        return false;
    }
    GraphAttr& g = *record();
    g.xTitle = TitleText(xTitle_->text());
    g.yTitle = TitleText(yTitle_->text());
    g.showLegend = legend_->isChecked() ? 1 : 0;
    g.legendCorner = static_cast<uint8_t>(std::clamp(corner_->currentIndex(), 0, 4));
    const int t = ticks_->currentIndex();
    // A combo without a selection reports -1; the record then keeps its format.
    const uint8_t format = t >= 0 && t < 4 ? kTickChoices[t] : g.tickFormat;
    g.tickDecimals = static_cast<uint8_t>(decimals_->value());
    // True only when the change crosses between kTickAuto and the other formats. From kTickFixed
    // to kTickGeneral both sides are false, so the user's extents stay; from kTickAuto to
    // kTickFixed the sides differ and the graph is scaled anew. The new format is stored before
    // AutoScale, so that the call finds it in the record.
    if ((format == kTickAuto) != (g.tickFormat == kTickAuto)) {
        // Round ticks and the classic ones take different extents.
        g.tickFormat = format;
        AutoScale(g);
    }
    g.tickFormat = format;
    g.lineStyle = static_cast<int16_t>(std::max(0, curveStyle_->currentIndex()));
    g.bandStyle = static_cast<uint8_t>(std::clamp<int>(bandStyle_->currentIndex(), 0, kLastBandStyle));
    g.showErrorBars = errorBars_->isChecked() ? 1 : 0;
    std::string* family[2] = {&g.labelFont, &g.titleFont};
    uint8_t* points[2] = {&g.labelPoints, &g.titlePoints};
    // The reverse of the loop in the constructor: the first entry becomes an empty family name,
    // and a size under kMinFontPoints, shown as "Standard size", becomes 0.
    for (int k = 0; k < 2; ++k) {
        *family[k] = fontFamily_[k]->currentIndex() <= 0
                         ? std::string()
                         : fontFamily_[k]->currentText().toStdString().substr(0, kMaxFontFamily);
        const int v = fontPoints_[k]->value();
        *points[k] = static_cast<uint8_t>(v >= kMinFontPoints ? v : 0);
    }
    return true;
}

// ---- Graph Scaling ----

GraphScalingDialog::GraphScalingDialog(GraphWindow* window) : RecordDialog(window) {
    setObjectName(QStringLiteral("graphScalingDialog"));
    setWindowTitle(QStringLiteral("Graph Scaling"));
    auto* grid = new QGridLayout;
    struct Row {
        int control;
        const char* label;
        int length;
        int row, col;
    };
    // Row by row, the order Tab takes them: X min, Y min, X max, ...
    const Row rows[] = {{kScalingXMin, "X m&in:", kScalingFieldLength, 0, 0},
                        {kScalingYMin, "Y mi&n:", kScalingFieldLength, 0, 2},
                        {kScalingXMax, "X m&ax:", kScalingFieldLength, 1, 0},
                        {kScalingYMax, "Y ma&x:", kScalingFieldLength, 1, 2},
                        {kScalingXTick, "X &tick step:", kScalingFieldLength, 2, 0},
                        {kScalingYTick, "Y tic&k step:", kScalingFieldLength, 2, 2},
                        {kScalingXMinor, "X mi&nor ticks:", kScalingMinorLength, 3, 0},
                        {kScalingYMinor, "Y minor tic&ks:", kScalingMinorLength, 3, 2}};
    // Labels stand in column 0 or 2 and their fields one column to the right, which gives the X
    // and Y halves of the grid.
    for (const Row& r : rows) {
        auto* f = new NumberField(r.length, this);
        f->setObjectName(QStringLiteral("field%1").arg(r.control));
        f->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-0.000000000")) + 12);
        fields_[r.control] = f;
        grid->addWidget(RightLabel(QLatin1String(r.label), f, this), r.row, r.col);
        grid->addWidget(f, r.row, r.col + 1);
    }
    boxes_[kScalingXGrid] = new QCheckBox(QStringLiteral("X &grid"), this);
    boxes_[kScalingYGrid] = new QCheckBox(QStringLiteral("Y g&rid"), this);
    grid->addWidget(boxes_[kScalingXGrid], 4, 1);
    grid->addWidget(boxes_[kScalingYGrid], 4, 3);
    auto* xAxis = new QGroupBox(QStringLiteral("X axis"), this);
    auto* yAxis = new QGroupBox(QStringLiteral("Y axis"), this);
    // Radio buttons exclude each other among siblings of one parent. With a group box for each
    // axis, X and Y form two independent pairs; under one shared parent, choosing a scale for Y
    // would clear the one for X.
    radios_[kScalingXLinear] = new QRadioButton(QStringLiteral("&Linear"), xAxis);
    radios_[kScalingXLog] = new QRadioButton(QStringLiteral("L&ogarithmic"), xAxis);
    radios_[kScalingYLinear] = new QRadioButton(QStringLiteral("Lin&ear"), yAxis);
    radios_[kScalingYLog] = new QRadioButton(QStringLiteral("Logarith&mic"), yAxis);
    auto* xl = new QVBoxLayout(xAxis);
    xl->addWidget(radios_[kScalingXLinear]);
    xl->addWidget(radios_[kScalingXLog]);
    auto* yl = new QVBoxLayout(yAxis);
    yl->addWidget(radios_[kScalingYLinear]);
    yl->addWidget(radios_[kScalingYLog]);
    grid->addWidget(xAxis, 5, 0, 1, 2);
    grid->addWidget(yAxis, 5, 2, 1, 2);

    auto* box =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons_[kScalingApply] = box->button(QDialogButtonBox::Apply);
    buttons_[kScalingAutoscale] = box->addButton(QStringLiteral("A&utoscale"), QDialogButtonBox::ActionRole);
    buttons_[kScalingApplyToAll] =
        box->addButton(QStringLiteral("Apply to A&ll"), QDialogButtonBox::ActionRole);
    buttons_[kScalingSaveAsDefault] =
        box->addButton(QStringLiteral("Save as &Default"), QDialogButtonBox::ActionRole);
    // The map does not hold OK, so the default set above is not affected.
    for (auto& [c, b] : buttons_) b->setAutoDefault(false);
    AddHelpButton(box, kHelpGraphScalingDialog);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons_[kScalingApply], &QPushButton::clicked, this, [this] { apply(); });
    connect(buttons_[kScalingAutoscale], &QPushButton::clicked, this, [this] {
        // Starts from the current widgets, so whatever AutoscaleScalingFields leaves alone keeps
        // what the user has typed. The result goes back into the fields, and the window is not
        // repainted until Apply or OK.
        GraphScalingFields f = readFields();
        AutoscaleScalingFields(*record(), f);
        showFields(f);
    });
    connect(buttons_[kScalingApplyToAll], &QPushButton::clicked, this, [this] { applyToAll(); });
    connect(
        buttons_[kScalingSaveAsDefault], &QPushButton::clicked, this, [this] { SaveAsDefault(*record()); });

    auto* l = new QVBoxLayout(this);
    l->addLayout(grid);
    l->addWidget(box);
    showFields(GraphScalingDialogFields(*record(), curveFit));
    fields_[kScalingXMin]->setFocus();
    fields_[kScalingXMin]->selectAll();
}

void GraphScalingDialog::showFields(const GraphScalingFields& f) {
    // While this is set applyFields() refuses, so a half-filled set of fields cannot get into the
    // record.
    loading_ = true;
    fields_[kScalingXMin]->setText8(f.xMin);
    fields_[kScalingXMax]->setText8(f.xMax);
    fields_[kScalingYMin]->setText8(f.yMin);
    fields_[kScalingYMax]->setText8(f.yMax);
    fields_[kScalingXTick]->setText8(f.xTickStep);
    fields_[kScalingYTick]->setText8(f.yTickStep);
    fields_[kScalingXMinor]->setText8(f.xMinorTicks);
    fields_[kScalingYMinor]->setText8(f.yMinorTicks);
    boxes_[kScalingXGrid]->setChecked(f.showXGrid);
    boxes_[kScalingYGrid]->setChecked(f.showYGrid);
    radios_[kScalingXLog]->setEnabled(f.xLogEnabled);
    radios_[kScalingYLog]->setEnabled(f.yLogEnabled);
    // logX and logY hold the id of the radio button to check, not a flag. They must be ids that
    // the constructor has entered, because operator[] would add a null pointer for any other.
    // Checking one button clears its sibling.
    radios_[f.logX]->setChecked(true);
    radios_[f.logY]->setChecked(true);
    // Keeps the texts as they were last shown. readFields() sends them along with the current
    // texts, so ApplyGraphScalingFields receives both.
    shown_ = f.shown;
    loading_ = false;
}

// Uses at() because operator[] on a map is not available in a const method. The enabled state of
// the logarithmic buttons is read back too, so that a readFields() and showFields() round trip, as
// Autoscale makes, does not lose it.
GraphScalingFields GraphScalingDialog::readFields() const {
    GraphScalingFields f;
    f.xMin = fields_.at(kScalingXMin)->text8();
    f.xMax = fields_.at(kScalingXMax)->text8();
    f.yMin = fields_.at(kScalingYMin)->text8();
    f.yMax = fields_.at(kScalingYMax)->text8();
    f.xTickStep = fields_.at(kScalingXTick)->text8();
    f.yTickStep = fields_.at(kScalingYTick)->text8();
    f.xMinorTicks = fields_.at(kScalingXMinor)->text8();
    f.yMinorTicks = fields_.at(kScalingYMinor)->text8();
    f.showXGrid = boxes_.at(kScalingXGrid)->isChecked();
    f.showYGrid = boxes_.at(kScalingYGrid)->isChecked();
    // Gives an id again, the form showFields() expects; if the logarithmic button is not checked,
    // the answer is linear.
    f.logX = radios_.at(kScalingXLog)->isChecked() ? kScalingXLog : kScalingXLinear;
    f.logY = radios_.at(kScalingYLog)->isChecked() ? kScalingYLog : kScalingYLinear;
    f.xLogEnabled = radios_.at(kScalingXLog)->isEnabled();
    f.yLogEnabled = radios_.at(kScalingYLog)->isEnabled();
    f.shown = shown_;
    return f;
}

bool GraphScalingDialog::applyFields() {
    if (loading_) return false;
    const GraphScalingFields f = readFields();
    const DataToolOutcome o = ApplyGraphScalingFields(f, *record());
    if (!o.accepted()) {
        SelectBad(fields_, o);
        return false;
    }
    // After an accepted Apply the typed texts become the shown ones. The values are assigned by
    // position, so their order must match the members of shown_; the minor tick counts are not
    // among them.
    shown_ = {f.xMin, f.xMax, f.yMin, f.yMax, f.xTickStep, f.yTickStep};
    return true;
}

bool RunGraphAttrDialog(GraphWindow* window) {
    // A window without a record gives false, the same answer as Cancel. False does not mean that
    // nothing changed, since values sent out with Apply to All stay.
    if (!window->record()) return false;
    GraphAttrDialog d(window);
    return ExecDialog(d) == QDialog::Accepted;
}

bool RunGraphScalingDialog(GraphWindow* window) {
    if (!window->record()) return false;
    // Being a local object, the dialog goes away with its widgets, connections and backup when the
    // function returns; the window and its record must last until then.
    GraphScalingDialog d(window);
    return ExecDialog(d) == QDialog::Accepted;
}

}  // namespace velmora
