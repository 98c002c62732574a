#include "app/russian_file_dialog.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace tavrin::gui {

namespace {

QLocale russian() {
    return QLocale(QLocale::Russian, QLocale::Russia);
}

// The file system model's columns: name, size, type, date modified.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

class RussianColumns : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < kSizeColumn ||
            index.column() > kDateColumn) {
            return QIdentityProxyModel::data(index, role);
        }
        const QFileInfo info = files->fileInfo(mapToSource(index));
        switch (index.column()) {
            case kSizeColumn:
                return info.isDir() ? QString() : russianFileSize(info.size());
            case kTypeColumn:
                // Qt's translations leave a folder's type in English.
                return info.isDir() ? QStringLiteral("Папка")
                                    : QIdentityProxyModel::data(index, role);
            default:
                return russian().toString(info.lastModified(), QStringLiteral("dd.MM.yyyy HH:mm"));
        }
    }
};

}  // namespace

QString russianFileSize(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" байт");
    static const char* const kUnits[] = {"КБ", "МБ", "ГБ", "ТБ"};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
        value /= 1024.0;
        ++unit;
    }
    return russian().toString(value, 'f', 2) + QStringLiteral(" ") +
           QString::fromUtf8(kUnits[unit]);
}

void makeRussian(QFileDialog& dialog) {
    if (QLocale::system().language() != QLocale::Russian)
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLocale(russian());
    if (dialog.testOption(QFileDialog::DontUseNativeDialog) || !dialog.proxyModel())
        dialog.setProxyModel(new RussianColumns(&dialog));
    // The date column as wide as a whole date and time.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const QFontMetrics& m = view->fontMetrics();
        const int wide =
            m.horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + 3 * m.averageCharWidth();
        if (view->header()->sectionSize(kDateColumn) < wide)
            view->header()->resizeSection(kDateColumn, wide);
    }
}

}  // namespace tavrin::gui
