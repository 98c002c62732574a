// The "Версан С5" tree's commands to an LCP and a device, chosen in the real
// tree's context menu of the main window and sent through its worker thread
// to the simulated console on a pseudo-terminal: "Считать БД АУ из LCP"
// shows what the LCP holds, asks, replaces the LCP's devices and is undone;
// a command that changes the console asks first, naming its target.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <fstream>

#include "app/commands.h"
#include "app/device_runner.h"
#include "app/dialogs.h"
#include "app/main_frame.h"
#include "editor/c_tree.h"
#include "families/s5/dbs5.h"
#include "gui/gui_helpers.h"
#include "support/recording_prompter.h"
#include "support/temp_dir.h"

using namespace tavrin;

namespace {

// After the read the save dialog is cancelled.
class NoDialogs : public gui::FileDialogs {
  public:
    std::optional<std::string> openFile(QWidget*, const std::string&,
                                        const std::vector<FileFilter>&) override {
        return std::nullopt;
    }
    std::optional<std::string> saveFile(QWidget*, const std::string&,
                                        const std::vector<FileFilter>&,
                                        const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> folder(QWidget*, const std::string&) override {
        return std::nullopt;
    }
};

QString u(const char* text) {
    return QString::fromUtf8(text);
}

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Right-clicks the item and chooses the entry named by `path` (submenu
// labels, then the entry) in its context menu, as a user does.
void chooseInMenu(gui::CTree* tree, const QModelIndex& index, const QStringList& path) {
    QVERIFY2(index.isValid(), "no such item");
    tree->scrollTo(index);
    const QPoint pos = tree->visualRect(index).center();
    int level = 0;
    int tries = 0;
    QPointer<QMenu> menu;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!menu) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == "treeContextMenu" && w->isVisible())
                    menu = qobject_cast<QMenu*>(w);
            }
        }
        if (++tries > 300) {
            timer.stop();
            if (menu) menu->close();
            return;
        }
        if (!menu || !menu->isVisible()) return;
        QAction* found = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == path.at(level)) found = a;
        if (!found) return;
        menu->setActiveAction(found);
        if (found->menu()) {
            QTest::keyClick(menu, Qt::Key_Right);
            menu = found->menu();
            ++level;
            return;
        }
        timer.stop();
        QTest::keyClick(menu, Qt::Key_Return);
    });
    timer.start(20);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, tree->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(tree->viewport(), &event);
    timer.stop();
}

}  // namespace

class TestS5TreeCommands : public QObject {
    Q_OBJECT
  private slots:
    void readDevicesAndArmThroughTheTreeMenu() {
        test::TempDir dir;
        const std::filesystem::path opsLog = dir / "ops.log";
        QProcess sim;
        sim.start(QString::fromUtf8(TAVRIN_PANELSIM_PATH),
                  QStringList{"--family", "s5", "--lcps", "2", "--records", "3", "--new-devices",
                              "1", "--repeat", "200", "--idle", "5", "--ops-log",
                              QString::fromStdString(opsLog.string())});
        QVERIFY(sim.waitForReadyRead(10000));
        const std::string pty = sim.readLine().trimmed().toStdString();

        AppContext ctx = makeAppContext(dir.path());
        test::writeIni(ctx.settingsPath, "[Общее]\r\nПрибор=3\r\n[Версан_С5]\r\nCOM=" + pty +
                                             "\r\nИмитация=нет\r\nЛог=нет\r\n");
        test::RecordingPrompter prompter;
        ctx.prompter = &prompter;
        gui::CCancelOb dialog;
        gui::GuiCancelWindow cancel(&dialog);
        ctx.cancelWindow = &cancel;
        NoDialogs dialogs;
        gui::CMainFrame frame(ctx);
        frame.setFileDialogs(&dialogs);
        frame.show();
        auto* db = dynamic_cast<DBS5*>(frame.database());
        QVERIFY(db);
        frame.runCommand(kCmdReadAll);
        QVERIFY(db->databaseValid);
        QCOMPARE(db->lcp(1)->deviceCount, 3);
        QCOMPARE(db->lcp(1)->objectCount, 3);
        const s5::LcpDatabase before = *db->lcp(1);
        prompter.calls.clear();
        auto* tree = frame.findChild<gui::CTree*>("leftTree");
        QVERIFY(tree);

        // The LCP holds a detector the console's table lacks: shown, asked, taken.
        prompter.answers = {PromptAnswer::Yes};
        chooseInMenu(tree, tree->indexOfCode(s5::lcpItem(1)),
                     {u("Обмен с LCP 1"), u("Считать БД АУ из LCP")});
        QCOMPARE(prompter.calls.size(), std::size_t{1});
        QCOMPARE(prompter.calls[0].title, std::string("Считать БД АУ из LCP"));
        const std::string shown = prompter.calls[0].text;
        QVERIFY2(shown.find("Из LCP 1 считано АУ: 4\n") == 0, shown.c_str());
        QVERIFY2(shown.find("ВЕРС-ДИП 3 (ДИП, зав. № 01A0)") != std::string::npos, shown.c_str());
        QVERIFY2(
            shown.find("Отличия от базы: новых 1, удаленных 0, измененных 0.") != std::string::npos,
            shown.c_str());
        QCOMPARE(db->lcp(1)->deviceCount, 4);
        QCOMPARE(db->lcp(1)->objectCount, 0);
        QCOMPARE(frame.statusText(), u("LCP 1: база АУ заменена считанной из LCP (АУ: 4)"));
        QVERIFY(tree->indexOfCode(s5::deviceItem(1, 3)).isValid());
        QVERIFY(!db->link().running());

        // "Возврат на команду" gives the LCP back as it was.
        frame.runCommand(kCmdUndo);
        QCOMPARE(db->lcp(1)->devices, before.devices);
        QCOMPARE(db->lcp(1)->objects, before.objects);
        QVERIFY(!tree->indexOfCode(s5::deviceItem(1, 3)).isValid());

        // Taken again: the check finds nothing critical, and what is written
        // is what the console then holds, part for part.
        prompter.answers = {PromptAnswer::Yes};
        chooseInMenu(tree, tree->indexOfCode(s5::lcpItem(1)),
                     {u("Обмен с LCP 1"), u("Считать БД АУ из LCP")});
        QCOMPARE(db->lcp(1)->deviceCount, 4);
        QVERIFY(db->CheckDatabase(nullptr, nullptr, nullptr) != 2);
        NullProgress quiet;
        QCOMPARE(db->WriteToDevice(quiet), 0);
        QCOMPARE(db->CompareWithDevice(quiet), 0);
        db->ClosePort();
        for (const CompareEntry& e : db->comparison())
            QVERIFY2(e.state == CompareState::Equal || e.state == CompareState::NotAsked,
                     compareKindText(e.lcp, e.kind));

        // Arming asks first, naming the device: "Нет" sends nothing.
        prompter.calls.clear();
        prompter.answers = {PromptAnswer::No};
        const QModelIndex detector = tree->indexOfCode(s5::deviceItem(1, 0));
        chooseInMenu(tree, detector, {u("Команды к АУ"), u("Поставить на охрану")});
        QCOMPARE(prompter.calls.size(), std::size_t{1});
        QCOMPARE(prompter.calls[0].text,
                 std::string("LCP 1, АУ «Device 1000»:\nпоставить на охрану?"));
        QCOMPARE(prompter.calls[0].title, std::string("Поставить на охрану"));
        QVERIFY(fileText(opsLog).find("device 1 0 action 7") == std::string::npos);
        prompter.answers = {PromptAnswer::Yes};
        chooseInMenu(tree, tree->indexOfCode(s5::deviceItem(1, 0)),
                     {u("Команды к АУ"), u("Поставить на охрану")});
        QCOMPARE(frame.statusText(), u("LCP 1, АУ «Device 1000»: поставлено на охрану"));
        QVERIFY(fileText(opsLog).find("device 1 0 action 7\n") != std::string::npos);

        // A device that does not answer: the message names it and why.
        prompter.calls.clear();
        prompter.answers = {PromptAnswer::Yes};
        chooseInMenu(tree, tree->indexOfCode(s5::deviceItem(1, 0)),
                     {u("Команды к АУ"), u("Не отвечать на запросы")});
        chooseInMenu(tree, tree->indexOfCode(s5::deviceItem(1, 0)),
                     {u("Команды к АУ"), u("Запрос статуса")});
        QCOMPARE(prompter.calls.size(), std::size_t{2});
        QCOMPARE(prompter.calls[1].text,
                 std::string("LCP 1, АУ «Device 1000»: Нет связи с целевым устройством"));
        QCOMPARE(prompter.calls[1].icon, PromptIcon::Error);
        sim.close();
    }
};

QTEST_MAIN(TestS5TreeCommands)
#include "test_s5_tree_commands.moc"
