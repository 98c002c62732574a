// "Сервис → Журнал записей в прибор": the write log beside the settings file
// in a read-only table, newest write first.
#include <QLabel>
#include <QTableWidget>
#include <QtTest>

#include "app/commands.h"
#include "app/main_frame.h"
#include "app/write_log.h"
#include "service/write_log_window.h"
#include "support/recording_prompter.h"
#include "support/temp_dir.h"

using namespace tavrin;

class TestWriteLogWindow : public QObject {
    Q_OBJECT
  private slots:
    void showsTheLogNewestFirst() {
        test::TempDir dir;
        test::RecordingPrompter prompter;
        AppContext ctx = makeAppContext(dir.path());
        ctx.prompter = &prompter;
        gui::CMainFrame frame(ctx);
        frame.show();
        QVERIFY(frame.action(kCmdWriteLog));

        WriteLogEntry e;
        e.time = "2026-12-13 10:51:02";
        e.family = "Талвир К2";
        e.kind = kWriteKindDatabase;
        e.port = "COM3";
        e.address = "-";
        e.file = "склад.bta";
        e.checksum = "CRC32:0A1B2C3D";
        QCOMPARE(appendWriteLog(writeLogPath(ctx.settingsPath), e), std::string());
        e.time = "2026-12-13 11:02:00";
        e.code = 4;
        QCOMPARE(appendWriteLog(writeLogPath(ctx.settingsPath), e), std::string());

        frame.runCommand(kCmdWriteLog);
        gui::WriteLogWindow* window = frame.writeLogWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QString::fromUtf8("Журнал записей в прибор"));
        QTableWidget* table = window->table();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->columnCount(), 9);
        QCOMPARE(table->horizontalHeaderItem(6)->text(), QString::fromUtf8("Контрольная сумма"));
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("2026-12-13 11:02:00"));
        QCOMPARE(table->item(0, 7)->text(), QStringLiteral("4"));
        QCOMPARE(table->item(1, 5)->text(), QString::fromUtf8("склад.bta"));
        QCOMPARE(table->item(1, 8)->text(), QString::fromUtf8("нет"));
        QVERIFY(table->editTriggers() == QAbstractItemView::NoEditTriggers);
        QVERIFY(window->summary()->text().contains(QString::fromUtf8("записей: 2")));
        QVERIFY(prompter.calls.empty());
    }
};

QTEST_MAIN(TestWriteLogWindow)
#include "test_write_log_window.moc"
