// SPDX-License-Identifier: MIT
// The program's icon loads as the program loads it (the SVG image plugin must be there),
// and the PNG installed beside it is the 256 px size.

#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QtTest>

class TIconTest : public QObject {
    Q_OBJECT

private slots:
    void SvgIconRenders() {
        QVERIFY2(QImageReader::supportedImageFormats().contains("svg"), "no SVG image plugin (libqt6svg6)");
        const QIcon icon(QStringLiteral(":/halvorne.svg"));
        QVERIFY(!icon.isNull());
        const QImage image = icon.pixmap(QSize(256, 256)).toImage();
        QCOMPARE(image.size(), QSize(256, 256));
        // The road across the middle is dark grey and opaque.
        const QColor middle = image.pixelColor(128, 128 + 40);
        QCOMPARE(middle.alpha(), 255);
        QVERIFY(middle.red() < 100 && middle.green() < 100 && middle.blue() < 100);
    }

    void PngIsTheLargeSize() {
        const QImage png(QStringLiteral(HALVORNE_ICON_PNG));
        QVERIFY(!png.isNull());
        QCOMPARE(png.size(), QSize(256, 256));
    }
};

QTEST_MAIN(TIconTest)
#include "icon_test.moc"
