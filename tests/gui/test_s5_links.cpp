// "Версан С5" in the real tree and grid: a link to an object of another LCP
// chosen in the grid's list rows, and an object cut and pasted into another
// LCP through the context menus, moving with its devices; both undone.
#include <QApplication>
#include <QComboBox>
#include <QtTest>

#include "editor/g_combo_box.h"
#include "families/s5/dbs5.h"
#include "views_fixture.h"

using namespace tavrin;
using namespace tavrin::s5;

namespace {

using S5Views = test::BasicViewsFixture<DBS5, 1>;

// LCP 1: "Зона" holding "Комната" and a smoke detector; LCP 2: "Холл" and
// "Склад" (slot 1) with a device each.
struct Fixture : S5Views {
    int zone = 0, room = 0, smoke = 0, hall = 0, store = 0;
    Fixture() {
        db.AddLcp();
        db.AddLcp();
        zone = object(1, "Зона");
        room = object(1, "Комната");
        db.lcp(1)->setObjectParent(room, zone);
        smoke = db.CreateElement(17, 1);
        db.lcp(1)->setDeviceObject(smoke, zone);
        hall = object(2, "Холл");
        store = object(2, "Склад");
        db.lcp(2)->setDeviceObject(db.CreateElement(17, 2), hall);
        db.lcp(2)->setDeviceObject(db.CreateElement(17, 2), store);
        db.MarkObjects();
        tree->rebuild();
        tree->expandAll();
    }
    int object(int l, const char* name) {
        const int j = db.NewObject(l);
        setNameText(s5::objectName(db.lcp(l)->objects[static_cast<std::size_t>(j)]), name);
        return j;
    }
    int row(const char* name) const { return grid->model().findRow(name); }
    QString rowText(const char* name) const {
        const int r = row(name);
        return r < 0 ? QString() : QString::fromStdString(grid->model().rows()[r].text);
    }
    // Opens the list of a row with a click and takes the entry with that text.
    void choose(const char* rowName, const QString& entry) {
        const int r = row(rowName);
        QVERIFY2(r >= 0, rowName);
        QTest::mouseClick(grid->table()->viewport(), Qt::LeftButton, {},
                          grid->table()->valueRect(r).center());
        auto* combo = grid->combo();
        QTRY_VERIFY(combo->isVisible());
        const int i = combo->findText(entry);
        QVERIFY2(i >= 0, qPrintable(entry));
        combo->setCurrentIndex(i);
        QTest::keyClick(combo, Qt::Key_Return);
        QTRY_VERIFY(grid->editingRow() < 0);
    }
    std::pair<int, int> link(int l, int j) const {
        const ObjectRecord& o = db.lcp(l)->objects[static_cast<std::size_t>(j)];
        return {o[obj::kLinkedLcp], o[obj::kLinkedObject]};
    }
};

QString u(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

class TestS5Links : public QObject {
    Q_OBJECT
  private slots:
    void theGridLinksAnObjectOfAnotherLcp() {
        Fixture f;
        f.click(objectItem(1, f.zone), lcpItem(1));
        QCOMPARE(f.rowText("Cвязанный LCP"), u("Нет"));
        QCOMPARE(f.row("Cвязанный объект"), -1);

        f.choose("Cвязанный LCP", u("LCP 2"));
        QCOMPARE(f.rowText("Cвязанный LCP"), u("LCP 2"));
        QCOMPARE(f.rowText("Cвязанный объект"), u("LCP 2, №1: Холл"));
        f.choose("Cвязанный объект", u("LCP 2, №2: Склад"));
        QCOMPARE(f.rowText("Cвязанный объект"), u("LCP 2, №2: Склад"));

        // Leaving the object writes the link; the linked object takes the
        // type of the devices behind it.
        f.click(lcpItem(1), 1);
        QCOMPARE(f.link(1, f.zone), std::make_pair(2, f.store + 1));
        QVERIFY(f.db.modified > 0);

        // Shown again as written, and undone as one edit.
        f.click(objectItem(1, f.zone), lcpItem(1));
        QCOMPARE(f.rowText("Cвязанный объект"), u("LCP 2, №2: Склад"));
        f.tree->runCommand(cmd::kEditUndo);
        QCOMPARE(f.link(1, f.zone), std::make_pair(0, 0));
    }

    void aCutObjectIsPastedIntoAnotherLcpWithItsDevices() {
        Fixture f;
        f.contextMenu(objectItem(1, f.zone), lcpItem(1), {u("Вырезать в буфер Зона")});
        QCOMPARE(f.status, u("Вырезано"));
        f.contextMenu(lcpItem(2), 1, {u("Вставить из буфера")});

        // "Зона" (now LCP 2's record 3) holds "Комната" (record 4) and the
        // detector (device 2); LCP 1 keeps nothing of them.
        const LcpDatabase& a = *f.db.lcp(1);
        const LcpDatabase& b = *f.db.lcp(2);
        QCOMPARE(a.objectCount, 0);
        QCOMPARE(a.deviceCount, 0);
        QCOMPARE(QString::fromStdString(nameText(s5::objectName(b.objects[2]))), u("Зона"));
        QCOMPARE(int(b.objects[3][obj::kParent]), 3);
        QCOMPARE(int(b.devices[2][dev::kObject]), 3);
        QCOMPARE(f.currentCode(), objectItem(2, 2));
        f.tree->expandAll();
        QCOMPARE(f.tree->indexOfCode(deviceItem(2, 2)).parent(),
                 f.tree->indexOfCode(objectItem(2, 2)));
        QCOMPARE(f.tree->indexOfCode(objectItem(2, 3)).parent(),
                 f.tree->indexOfCode(objectItem(2, 2)));
        QVERIFY(!f.tree->indexOfCode(objectItem(1, f.zone)).isValid());

        // One undo takes the whole move back.
        f.tree->runCommand(cmd::kEditUndo);
        QCOMPARE(f.db.lcp(1)->objectCount, 2);
        QCOMPARE(int(f.db.lcp(1)->devices[static_cast<std::size_t>(f.smoke)][dev::kObject]),
                 f.zone + 1);
        QCOMPARE(f.db.lcp(2)->objectCount, 2);
        QCOMPARE(f.db.lcp(2)->deviceCount, 2);
        f.tree->expandAll();
        QCOMPARE(f.tree->indexOfCode(deviceItem(1, f.smoke)).parent(),
                 f.tree->indexOfCode(objectItem(1, f.zone)));
    }
};

QTEST_MAIN(TestS5Links)
#include "test_s5_links.moc"
