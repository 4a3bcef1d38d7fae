/*
 * Checks that SystemClipboard::setText leaves only plain text on the clipboard: the earlier
 * content carried both HTML and text, and afterwards the text is the new multi-line string and no
 * HTML remains.
 */
#include "platform/gui/desktopservices.h"

#include <QGuiApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

using namespace kestrival;

class TestDesktopServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clipboardHoldsOnlyThePlainText()
    {
        auto *data = new QMimeData;
        data->setHtml("<b>old</b>");
        data->setText("old");
        QGuiApplication::clipboard()->setMimeData(data);

        SystemClipboard clipboard;
        clipboard.setText("a\nb\nc");
        const QMimeData *now = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(now->text(), QStringLiteral("a\nb\nc"));
        QVERIFY(!now->hasHtml());
    }
};

QTEST_MAIN(TestDesktopServices)
#include "tst_desktopservices.moc"
