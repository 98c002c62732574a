// WriteLogWindow: "Журнал записей в прибор", the write log beside the
// settings file as a read-only table, newest write first, one column per
// field of a log line. A line above the table names the file and counts the
// writes (and the lines that are not write records); a log that cannot be
// read says why.
#pragma once

#include <QDialog>
#include <filesystem>

class QLabel;
class QTableWidget;

namespace tavrin::gui {

class WriteLogWindow : public QDialog {
    Q_OBJECT
  public:
    explicit WriteLogWindow(const std::filesystem::path& log, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    QLabel* summary() const { return summary_; }

  private:
    QTableWidget* table_ = nullptr;
    QLabel* summary_ = nullptr;
};

}  // namespace tavrin::gui
