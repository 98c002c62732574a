// GComboBox: the grid's combo box laid over a value cell, for value lists
// and for the editable room-name list. Choosing an entry (Enter or a click in
// the open list) or pressing Enter ends the edit exactly as leaving the cell
// does. The arrow keys, the wheel and typed letters only move the current
// entry: they end nothing, so Esc still gives the cell its old value.
#pragma once

#include <QComboBox>

namespace tavrin::gui {

class GComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit GComboBox(QWidget* parent = nullptr);

  signals:
    void enterPressed();
    // An entry taken from the open list (Enter or a click on it).
    void chosen(int index);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    bool moving_ = false;  // inside a key or wheel step of the closed list
};

}  // namespace tavrin::gui
