// The windows at device-pixel ratios 1, 1.25, 1.5 and 2, rendered as a high-resolution screen
// shows them: the graph's tick labels beside their ticks and whole, the statistics clear of the
// information button, the grid's lines solid and its numbers inside their cells, the toolbar's
// pictures drawn at the screen's own size. Screenshots of each ratio, and of the program under
// QT_SCALE_FACTOR=2.
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <climits>
#include <functional>
#include <map>
#include <vector>

#include "core/autoscale.h"
#include "core/gqueue.h"
#include "files/settings.h"
#include "program.h"
#include "sandbox.h"
#include "ui/graphwindow.h"
#include "ui/qtcanvas.h"
#include "ui/qthost.h"

using namespace velmora;

namespace {

QImage Render(QWidget* w, qreal ratio) {
    QImage img((QSizeF(w->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::white);
    w->render(&img);
    return img;
}

bool Ink(const QImage& img, int x, int y) {
    return qGray(img.pixel(x, y)) < 100;
}

// Runs of consecutive indices for which on(i) holds, gaps of up to `gap` bridged: [first, last].
std::vector<std::pair<int, int>> Runs(int from, int to, int gap, const std::function<bool(int)>& on) {
    std::vector<std::pair<int, int>> runs;
    for (int i = from; i < to; ++i) {
        if (!on(i)) continue;
        if (!runs.empty() && i - runs.back().second <= gap + 1)
            runs.back().second = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}

// The plot's frame: the rows and columns mostly ink, counting pairs of pixels (a dotted grid line
// at an extent takes every other pixel of its edge).
struct Frame {
    int left = -1, right = -1, top = -1, bottom = -1;
};
Frame FindFrame(const QImage& img) {
    Frame f;
    for (int x = 0; x < img.width(); ++x) {
        int n = 0;
        for (int y = 0; y + 1 < img.height(); ++y) n += Ink(img, x, y) || Ink(img, x, y + 1);
        if (n > img.height() / 2) {
            if (f.left < 0) f.left = x;
            f.right = x;
        }
    }
    for (int y = 0; y < img.height(); ++y) {
        int n = 0;
        for (int x = 0; x + 1 < img.width(); ++x) n += Ink(img, x, y) || Ink(img, x + 1, y);
        if (n > img.width() / 2) {
            if (f.top < 0) f.top = y;
            f.bottom = y;
        }
    }
    return f;
}

// The major ticks of an axis, from (position, length) of each ink line across it: neighbouring
// lines are one tick of a pen wider than a pixel; the majors are longer than the minors (all of
// them where there are no minors).
std::vector<double> Majors(const std::vector<std::pair<int, int>>& lines) {
    std::vector<std::pair<double, int>> ticks;  // centre, length
    for (size_t i = 0; i < lines.size();) {
        size_t j = i;
        int len = lines[i].second;
        while (j + 1 < lines.size() && lines[j + 1].first == lines[j].first + 1)
            len = std::max(len, lines[++j].second);
        ticks.push_back({(lines[i].first + lines[j].first) / 2.0, len});
        i = j + 1;
    }
    int shortest = INT_MAX, longest = 0;
    for (auto [at, len] : ticks) {
        shortest = std::min(shortest, len);
        longest = std::max(longest, len);
    }
    std::vector<double> majors;
    for (auto [at, len] : ticks)
        if (len > shortest || shortest == longest) majors.push_back(at);
    return majors;
}

const qreal kRatios[] = {1.0, 1.25, 1.5, 2.0};

QString RatioName(qreal r) {
    return QString::number(r).replace(QLatin1Char('.'), QLatin1Char('_'));
}

}  // namespace

class RenderingTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void graphAtEachRatio();
    void gridAndToolbarAtEachRatio();
    void screenshotsAtScaleTwo();
};

// A linear fit's window, at its default size and at the smallest, with round ticks and the
// classic axes: at each ratio every major
// tick of both axes has one label beside it, outside the plot and whole, and the statistics are
// not under the information button.
void RenderingTest::graphAtEachRatio() {
    uitest::Program p;
    p.load({1, 2, 3, 4, 5, 6, 7, 8}, {3.1, 4.9, 7.2, 8.8, 11.1, 13.0, 14.8, 17.2});
    p.window->menuAction(500)->trigger();
    QApplication::processEvents();
    GraphWindow* w = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* g = qobject_cast<GraphWindow*>(t); g && g->isVisible()) w = g;
    QVERIFY(w);
    auto* info = w->findChild<QToolButton*>(QStringLiteral("informationButton"));
    QVERIFY(info);
    GraphAttr* g = w->record();
    QVERIFY(g);
    // The round ticks at both sizes; the classic axes (the single-precision build's default),
    // whose labels of fixed width need the default size.
    struct Case {
        QSize size;
        uint8_t ticks;
        const char* name;
    };
    const Case cases[] = {{w->size(), kTickAuto, "default"},
                          {QSize(kGraphMinWidth, kGraphMinHeight), kTickAuto, "smallest"},
                          {w->size(), kTickScientific, "classic"}};
    for (const Case& k : cases) {
        const QSize size = k.size;
        g->tickFormat = k.ticks;
        AutoScale(*g);
        w->resize(size);
        QApplication::processEvents();
        const int fontHeight = QFontMetrics(GetMyFont(), w).height();
        for (const qreal r : kRatios) {
            const QString at = QStringLiteral("%1 %2x%3 at %4")
                                   .arg(QLatin1String(k.name))
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(r);
            const QImage img = Render(w, r);
            img.save(uitest::ScreenshotPath(
                QStringLiteral("graph-%1-ratio-%2.png").arg(QLatin1String(k.name), RatioName(r))));
            const Frame f = FindFrame(img);
            QVERIFY2(f.left > 0 && f.right > f.left && f.top > 0 && f.bottom > f.top, qPrintable(at));
            const int fh = qRound(fontHeight * r), slack = qRound(2 * r) + 1;
            // Sharp: the frame's pen is whole device pixels, one screen pixel wide.
            int edge = 0, row = f.top + 2;
            while (row < f.bottom && Ink(img, f.left - 1, row)) ++row;  // a row without a tick
            while (Ink(img, f.left + edge, row)) ++edge;
            QVERIFY2(edge == std::max(1, qRound(r)),
                     qPrintable(QStringLiteral("%1: frame %2 px").arg(at).arg(edge)));

            // x ticks below the frame: the length of each ink column under it.
            std::vector<std::pair<int, int>> xt;
            for (int x = f.left + edge + 1; x < f.right - edge; ++x) {
                int len = 0;
                while (f.bottom + 1 + len < img.height() && Ink(img, x, f.bottom + 1 + len)) ++len;
                if (len > 0) xt.push_back({x, len});
            }
            std::vector<double> xMajor = Majors(xt);
            int xTickEnd = f.bottom + 1;
            for (auto [x, len] : xt) xTickEnd = std::max(xTickEnd, f.bottom + 1 + len);
            // The frame's own corners carry the first and last major ticks.
            xMajor.insert(xMajor.begin(), f.left + (edge - 1) / 2.0);
            xMajor.push_back(f.right - (edge - 1) / 2.0);
            const int bandEnd = std::min(img.height(), xTickEnd + 2 * fh);
            const auto xLabels = Runs(0, img.width(), fh / 2, [&](int x) {
                for (int y = xTickEnd + 1; y < bandEnd; ++y)
                    if (Ink(img, x, y)) return true;
                return false;
            });
            QVERIFY2(xMajor.size() >= 3, qPrintable(at));
            QVERIFY2(xLabels.size() == xMajor.size(),
                     qPrintable(QStringLiteral("%1: %2 labels, %3 major ticks")
                                    .arg(at)
                                    .arg(xLabels.size())
                                    .arg(xMajor.size())));
            for (size_t i = 0; i < xLabels.size(); ++i) {
                const double centre = (xLabels[i].first + xLabels[i].second) / 2.0;
                QVERIFY2(std::abs(centre - xMajor[i]) <= slack,
                         qPrintable(QStringLiteral("%1: x label %2 at %3, its tick at %4")
                                        .arg(at)
                                        .arg(i)
                                        .arg(centre)
                                        .arg(xMajor[i])));
                QVERIFY2(xLabels[i].first > 0 && xLabels[i].second < img.width() - 1, qPrintable(at));
            }
            // Whole: no label's ink reaches the window's bottom edge.
            for (int x = 0; x < img.width(); ++x) QVERIFY2(!Ink(img, x, img.height() - 1), qPrintable(at));

            // y ticks left of the frame, and the labels left of them, centred on them.
            std::vector<std::pair<int, int>> yt;
            for (int y = f.top + edge + 1; y < f.bottom - edge; ++y) {
                int len = 0;
                while (f.left - 1 - len >= 0 && Ink(img, f.left - 1 - len, y)) ++len;
                if (len > 0) yt.push_back({y, len});
            }
            std::vector<double> yMajor = Majors(yt);
            int yTickEnd = f.left - 1;
            for (auto [y, len] : yt) yTickEnd = std::min(yTickEnd, f.left - 1 - len);
            yMajor.insert(yMajor.begin(), f.top + (edge - 1) / 2.0);
            yMajor.push_back(f.bottom - (edge - 1) / 2.0);
            const auto yLabels = Runs(f.top - fh, f.bottom + fh, 0, [&](int y) {
                for (int x = 0; x < yTickEnd; ++x)
                    if (Ink(img, x, y)) return true;
                return false;
            });
            QVERIFY2(yLabels.size() == yMajor.size(),
                     qPrintable(QStringLiteral("%1: %2 labels, %3 major ticks")
                                    .arg(at)
                                    .arg(yLabels.size())
                                    .arg(yMajor.size())));
            for (size_t i = 0; i < yLabels.size(); ++i) {
                const double centre = (yLabels[i].first + yLabels[i].second) / 2.0;
                QVERIFY2(std::abs(centre - yMajor[i]) <= fh / 4 + slack,
                         qPrintable(QStringLiteral("%1: y label %2 at %3, its tick at %4")
                                        .arg(at)
                                        .arg(i)
                                        .arg(centre)
                                        .arg(yMajor[i])));
            }
            // Inside the plot only the points and the curve: no black text.
            int black = 0;
            for (int y = f.top + 2; y < f.bottom - 1; ++y)
                for (int x = f.left + 2; x < f.right - 1; ++x) {
                    const QColor c = img.pixelColor(x, y);
                    black += std::max({c.red(), c.green(), c.blue()}) < 80;
                }
            QVERIFY2(black == 0,
                     qPrintable(QStringLiteral("%1: %2 black pixels in the plot").arg(at).arg(black)));

            // The statistics with the button away: none of their ink where the button sits.
            info->hide();
            const QImage bare = Render(w, r);
            info->show();
            const QRect button(QPointF(QPointF(info->pos()) * r).toPoint(),
                               (QSizeF(info->size()) * r).toSize());
            int hidden = 0;
            for (int y = button.top(); y <= button.bottom(); ++y)
                for (int x = button.left(); x <= std::min(button.right(), bare.width() - 1); ++x)
                    hidden += Ink(bare, x, y);
            QVERIFY2(hidden == 0,
                     qPrintable(QStringLiteral("%1: %2 pixels under the button").arg(at).arg(hidden)));
            // Whole: nothing over the plot runs off the right edge.
            for (int y = 0; y < f.top; ++y)
                QVERIFY2(!Ink(bare, bare.width() - 1, y),
                         qPrintable(at + QStringLiteral(": cut at the right edge")));
        }
    }
}

// The grid's lines are solid columns and rows of one colour at every ratio, each number's ink
// stays inside its cell, and every toolbar picture is drawn at the ratio's own size.
void RenderingTest::gridAndToolbarAtEachRatio() {
    uitest::Program p;
    p.load({1.5, 22.25, -333.125}, {-4444.0625, 0.000123, 98765.4});
    DataGrid* g = p.grid();
    auto device = [](const QRect& c, qreal r) {
        return QRect(QPoint(qCeil(c.left() * r), qCeil(c.top() * r)),
                     QPoint(qFloor((c.right() + 1) * r) - 1, qFloor((c.bottom() + 1) * r) - 1));
    };
    std::map<std::pair<int, int>, int> widthAtOne;
    for (const qreal r : kRatios) {
        const QImage img = Render(g, r);
        img.save(uitest::ScreenshotPath(QStringLiteral("grid-ratio-%1.png").arg(RatioName(r))));
        // The line between x and y: one solid colour down the empty rows.
        const QRect empty = device(g->cellRect(4, 0).united(g->cellRect(7, 0)), r);
        const int lineX = qFloor(g->cellRect(4, 1).left() * r),
                  mid = device(g->cellRect(4, 0), r).center().y();
        int solid = -1;
        for (int x = lineX - 1; x <= lineX + 1 && solid < 0; ++x) {
            bool all = true;
            for (int y = empty.top() + 1; y < empty.bottom(); ++y)
                all = all && img.pixel(x, y) == img.pixel(x, mid);
            if (all && img.pixel(x, mid) != img.pixel(lineX + 4, mid)) solid = x;
        }
        QVERIFY2(solid >= 0, qPrintable(QString::number(r)));
        // Each number whole: its ink clear of the cell's lines and as wide as at ratio 1, scaled.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 2; ++col) {
                const QRect cell = device(g->cellRect(row, col), r);
                int left = INT_MAX, right = -1;
                for (int y = cell.top() + qCeil(r) + 1; y < cell.bottom() - qCeil(r); ++y)
                    for (int x = cell.left() + qCeil(r) + 1; x < cell.right() - qCeil(r); ++x)
                        if (Ink(img, x, y)) {
                            left = std::min(left, x);
                            right = std::max(right, x);
                        }
                const QString where = QStringLiteral("ratio %1 cell %2,%3").arg(r).arg(row).arg(col);
                QVERIFY2(right > left, qPrintable(where));
                QVERIFY2(right < cell.right() - qCeil(r) - 1,
                         qPrintable(where + QStringLiteral(": cut at the right")));
                const int width = right - left + 1;
                if (r == 1.0) widthAtOne[{row, col}] = width;
                const double expected = widthAtOne[{row, col}] * r;
                QVERIFY2(
                    std::abs(width - expected) <= r + 2,
                    qPrintable(where + QStringLiteral(": %1 px wide, %2 expected").arg(width).arg(expected)));
            }
        // The toolbar's pictures at the screen's size, not a neighbouring one scaled.
        QToolBar* bar = p.window->toolBar();
        const QSize icon = bar->iconSize();
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) continue;
            const QPixmap pm = a->icon().pixmap(icon, r);
            QCOMPARE(pm.size(), (QSizeF(icon) * r).toSize());
            QCOMPARE(pm.devicePixelRatio(), r);
        }
        Render(bar, r).save(uitest::ScreenshotPath(QStringLiteral("toolbar-ratio-%1.png").arg(RatioName(r))));
    }
}

// Run under QT_SCALE_FACTOR=2: the main window with a fit and its graph as the screen shows them.
void RenderingTest::screenshotsAtScaleTwo() {
    uitest::Program p;
    p.load({1, 2, 3, 4, 5, 6, 7, 8}, {3.1, 4.9, 7.2, 8.8, 11.1, 13.0, 14.8, 17.2});
    p.window->menuAction(500)->trigger();
    QApplication::processEvents();
    const QString suffix = QStringLiteral("-scale%1.png").arg(RatioName(p.window->devicePixelRatioF()));
    QVERIFY(p.window->grab().save(uitest::ScreenshotPath(QStringLiteral("main-window") + suffix)));
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* g = qobject_cast<GraphWindow*>(t); g && g->isVisible())
            QVERIFY(g->grab().save(uitest::ScreenshotPath(QStringLiteral("graph-linear") + suffix)));
}

VELMORA_QTEST_MAIN(RenderingTest)
#include "rendering_test.moc"
