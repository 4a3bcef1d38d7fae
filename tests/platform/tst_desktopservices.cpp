#include "platform/gui/desktopservices.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kestrival;

class TestDesktopServices : public QObject
{
    Q_OBJECT

private:
    /// Answers the next modal folder dialog: checks where it opened, then chooses `folder` or
    /// cancels (empty `folder`).
    void answerDialog(const QString &expectedStart, const QString &folder, bool *seen,
                      const QString &acceptLabel = QString(), const QString &title = QString())
    {
        QTimer::singleShot(0, this, [=, this] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog) { // not up yet
                answerDialog(expectedStart, folder, seen, acceptLabel, title);
                return;
            }
            *seen = dialog->directory().absolutePath() == expectedStart
                && dialog->fileMode() == QFileDialog::Directory
                && (acceptLabel.isEmpty() || dialog->labelText(QFileDialog::Accept) == acceptLabel)
                && dialog->windowTitle() == title;
            if (folder.isEmpty()) {
                dialog->reject();
            } else {
                dialog->setDirectory(folder);
                dialog->selectFile(folder);
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The widget dialog, not a desktop portal, so the test can answer it.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }

    void folderChooserOpensAtHomeAndGivesTheFolderOrNone()
    {
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath("sdk"));
        const QString sdk = home.filePath("sdk");
        DialogFolderChooser chooser(home.path());

        bool seen = false;
        // Titled by what the folder is for.
        answerDialog(home.path(), sdk, &seen, QString(), QStringLiteral("Choose the Flutter SDK folder"));
        QCOMPARE(chooser.chooseFolder(QStringLiteral("Choose the Flutter SDK folder")),
                 std::optional<QUrl>(QUrl::fromLocalFile(sdk)));
        QVERIFY(seen);

        seen = false;
        answerDialog(home.path(), QString(), &seen, QString(), QStringLiteral("x"));
        QCOMPARE(chooser.chooseFolder(QStringLiteral("x")), std::nullopt);
        QVERIFY(seen);

        // Adding a project names the accept button after what it does.
        seen = false;
        answerDialog(home.path(), sdk, &seen, QStringLiteral("Add"), QStringLiteral("Add a Flutter project"));
        QCOMPARE(chooser.chooseFolder(QStringLiteral("Add a Flutter project"), QStringLiteral("Add")),
                 std::optional<QUrl>(QUrl::fromLocalFile(sdk)));
        QVERIFY(seen);
    }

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
