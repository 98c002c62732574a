#include "editor/g_combo_box.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

namespace tavrin::gui {

GComboBox::GComboBox(QWidget* parent) : QComboBox(parent) {
    setObjectName("GComboBox");
    setMaxVisibleItems(16);
    setInsertPolicy(QComboBox::NoInsert);
    // The closed list reports its key and wheel steps as "activated" too:
    // only an entry taken from the open list is a choice.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (!moving_) emit chosen(index);
    });
}

void GComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterPressed();
        return;
    }
    moving_ = true;
    QComboBox::keyPressEvent(event);
    moving_ = false;
}

void GComboBox::wheelEvent(QWheelEvent* event) {
    moving_ = true;
    QComboBox::wheelEvent(event);
    moving_ = false;
}

// The editable list's line edit sees the keys first.
bool GComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            emit enterPressed();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

}  // namespace tavrin::gui
