// A dark desktop theme's palette, and how much of a picture stands out from its background: for
// the tests that look at the program under a dark palette.
#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <cstdlib>

namespace velmora::uitest {

// A dark palette as a theme derives it from its button and window colours: the mid colour
// (button, darker) is almost the base's.
inline QPalette ThemeDarkPalette() {
    QPalette d(QColor(60, 60, 64), QColor(45, 45, 48));
    d.setColor(QPalette::Base, QColor(30, 30, 32));
    d.setColor(QPalette::AlternateBase, QColor(40, 40, 44));
    d.setColor(QPalette::Highlight, QColor(80, 140, 230));
    d.setColor(QPalette::HighlightedText, Qt::white);
    return d;
}

// Pixels of img, opaque enough to be seen, whose lightness is at least 90 levels from bg's.
inline int Standing(const QImage& img, const QColor& bg) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() > 160 && std::abs(qGray(c.rgb()) - qGray(bg.rgb())) >= 90) ++n;
        }
    return n;
}

}  // namespace velmora::uitest
