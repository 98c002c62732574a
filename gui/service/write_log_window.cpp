#include "service/write_log_window.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/qt_text.h"
#include "app/write_log.h"
#include "base/file_io.h"

namespace tavrin::gui {

WriteLogWindow::WriteLogWindow(const std::filesystem::path& log, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(u(kWriteLogTitle));
    setObjectName("writeLogWindow");
    const WriteLogContents contents = readWriteLog(log);

    summary_ = new QLabel(this);
    QString text = q(pathToUtf8(log)) + QStringLiteral(": ");
    if (!contents.error.empty()) {
        text += q(contents.error);
    } else {
        text += u("записей: ") + QString::number(contents.entries.size());
        if (contents.skipped) text += u(", непонятных строк: ") + QString::number(contents.skipped);
    }
    summary_->setText(text);
    summary_->setWordWrap(true);

    const auto& columns = writeLogColumns();
    table_ = new QTableWidget(static_cast<int>(contents.entries.size()),
                              static_cast<int>(columns.size()), this);
    QStringList headers;
    for (const std::string& c : columns)
        headers << q(c);
    table_->setHorizontalHeaderLabels(headers);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->setVisible(false);
    int row = 0;
    // Newest first.
    for (auto it = contents.entries.rbegin(); it != contents.entries.rend(); ++it, ++row) {
        const WriteLogEntry& e = *it;
        const std::string fields[] = {e.time,
                                      e.family,
                                      e.kind,
                                      e.port,
                                      e.address,
                                      e.file,
                                      e.checksum,
                                      std::to_string(e.code),
                                      e.verified ? "да" : "нет"};
        for (int c = 0; c < static_cast<int>(std::size(fields)); ++c)
            table_->setItem(row, c, new QTableWidgetItem(q(fields[c])));
    }
    table_->resizeColumnsToContents();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(table_);
    layout->addWidget(buttons);
    resize(900, 400);
}

}  // namespace tavrin::gui
