// The "Версан С5" part of the configuration tree: the console with its keys,
// one node per LCP in address order holding its objects (nested through their
// parents), its devices and its keys, and the messages node; the context
// menus and the add and delete commands of the console, an LCP, an object, a
// device and a key.
//
// Item codes: root -100, console keys -101 (key k: -1000-k), messages -99,
// LCP L (1..64) -1-L, object j of LCP L L*1000+j, device j L*1000+255+j,
// key j L*1000+510+j.
//
// Edits are undone with "Возврат на команду" (additions, deletions, pastes
// and moves, the grid's values, "Считать БД АУ из LCP", and the recompute of
// the object types when a database comes in from a file or the console);
// selections are not recorded, and a command that destroys data still asks
// first.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "editor/family_tree.h"

namespace tavrin {

class DBS5;

namespace s5cmd {
inline constexpr int kAddLcp = 1175;
inline constexpr int kDeleteLcp = 1204;
inline constexpr int kDeleteLcpKeys = 1185;
}  // namespace s5cmd

// The labels of the tree's items.
std::string s5ObjectLabel(const DBS5& db, int lcp, int slot);
std::string s5DeviceLabel(const DBS5& db, int lcp, int slot);
std::string s5KeyLabel(const DBS5& db, int lcp, int slot);  // lcp 0: a console key

class S5Tree : public FamilyTree {
  public:
    void build(TreeEditor& tree, ItemCode remembered) override;
    std::vector<MenuItem> contextMenu(TreeEditor& tree, NodeId node) override;
    bool runCommand(TreeEditor& tree, int command) override;
    void copy(TreeEditor& tree, bool cut) override;
    void paste(TreeEditor& tree, NodeId target) override;
    void remove(TreeEditor& tree) override;
    // Reverses "Считать БД АУ из LCP" and the recompute of the object types
    // that the review of an opened or read database made; the other edits
    // are undone from the records they saved.
    bool undoStep(TreeEditor& tree, CommandRecord& record, const CommandRecord* next) override;
    bool hasUndo() const override { return true; }
    bool recordsSelection() const override { return false; }
    // Drops follow the paste rules, as a move (keys with Ctrl as a copy):
    // a device stays in its LCP, an object never goes under itself or its
    // own subordinates.
    bool canDrop(TreeEditor& tree, NodeId target, const std::vector<NodeId>& dragged) override;
    std::string dropRefusal(TreeEditor& tree, NodeId target,
                            const std::vector<NodeId>& dragged) override;
    Bytes snapshot(const DBase& db) const override;
    void restore(DBase& db, const Bytes& saved) const override;
    SnapshotLayout snapshotLayout() const override;
    std::unique_ptr<FamilyGrid> makeGrid() const override;
    ItemCode rootRuleCode(ItemCode code) const override { return code; }
    bool isKeyItem(ItemCode code) const override;
    // A database taken from outside (opened, read): its object types are
    // recomputed from the devices, the user is told which ones that changed,
    // and one undo step can put them back while nothing else was edited.
    // Edits recompute them as they go.
    void reviewDatabase(TreeEditor& tree) override;

    // The undo record of "Считать БД АУ из LCP".
    static constexpr int kCmdLcpDevicesRead = 40;

  private:
    // The commands to the console, an LCP and a device (s5_device_commands.cpp):
    // their submenus, and running one on the current item. False when the
    // command is not one of them.
    static MenuItem consoleCommandsMenu();
    static MenuItem lcpCommandsMenu(const std::string& lcpLabel);
    static MenuItem deviceCommandsMenu(const DBS5& db, int lcp, int slot);
    bool runDeviceCommand(TreeEditor& tree, int command);
    void takeReadDevices(TreeEditor& tree, int lcp);
    bool undoLcpRead(TreeEditor& tree, CommandRecord& record);
    bool undoTypesReview(TreeEditor& tree, CommandRecord& record);

    // What undoing "Считать БД АУ из LCP" puts back, by the record's word.
    struct LcpReadUndo;
    std::map<int, std::shared_ptr<LcpReadUndo>> lcpReads_;
    int lcpReadSerial_ = 0;

    void addLcp(TreeEditor& tree);
    void deleteLcp(TreeEditor& tree, int lcp);
    void addObject(TreeEditor& tree);
    void addKey(TreeEditor& tree);
    void addDevice(TreeEditor& tree, int type);
    void deleteSelection(TreeEditor& tree);

    // Message texts too long for a snapshot's record, by their hash.
    mutable std::map<std::uint64_t, std::string> longTexts_;
};

}  // namespace tavrin
