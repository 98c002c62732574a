#include "app/file_dialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "app/russian_file_dialog.h"

namespace tavrin::gui {

namespace {
QStringList nameFilters(const std::vector<FileFilter>& filters) {
    QStringList out;
    for (const auto& f : filters) {
        QString pattern = QString::fromStdString(f.pattern);
        pattern.replace(';', ' ');
        out << QString::fromStdString(f.name) + " (" + pattern + ")";
    }
    return out;
}

std::optional<std::string> run(QFileDialog& d) {
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return d.selectedFiles().first().toStdString();
}
}  // namespace

std::optional<std::string> QtFileDialogs::openFile(QWidget* parent, const std::string& title,
                                                   const std::vector<FileFilter>& filters) {
    QFileDialog d(parent, QString::fromStdString(title), QDir::currentPath());
    makeRussian(d);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setNameFilters(nameFilters(filters));
    return run(d);
}

std::optional<std::string> QtFileDialogs::saveFile(QWidget* parent, const std::string& title,
                                                   const std::vector<FileFilter>& filters,
                                                   const std::string& defaultExtension) {
    QFileDialog d(parent, QString::fromStdString(title), QDir::currentPath());
    makeRussian(d);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setOption(QFileDialog::DontConfirmOverwrite);
    d.setNameFilters(nameFilters(filters));
    d.setDefaultSuffix(QString::fromStdString(defaultExtension));
    return run(d);
}

std::optional<std::string> QtFileDialogs::folder(QWidget* parent, const std::string& title) {
    QFileDialog d(parent, QString::fromStdString(title), QDir::currentPath());
    makeRussian(d);
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly);
    return run(d);
}

SaveFolderDialog::SaveFolderDialog(QWidget* parent, const QString& title, const QString& start)
    : QFileDialog(parent, title, start) {
    makeRussian(*this);
    setOption(QFileDialog::DontUseNativeDialog);  // the native one cannot take a new name
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
    setOption(QFileDialog::DontConfirmOverwrite);
    setLabelText(QFileDialog::FileName, QStringLiteral("Папка:"));
    setLabelText(QFileDialog::Accept, QStringLiteral("&Сохранить"));
    // Qt's dialog greys "Сохранить" for a folder it does not find; here such
    // a name is made, so the button stays usable for the mouse too.
    if (auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
        if (QPushButton* save = box->button(QDialogButtonBox::Save)) {
            save->installEventFilter(this);
            save->setEnabled(true);
        }
    }
}

bool SaveFolderDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        if (auto* button = qobject_cast<QPushButton*>(watched); button && !button->isEnabled())
            QMetaObject::invokeMethod(
                button, [button] { button->setEnabled(true); }, Qt::QueuedConnection);
    }
    return QFileDialog::eventFilter(watched, event);
}

void SaveFolderDialog::accept() {
    // The name typed (relative to the folder shown), else the folder shown.
    const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = edit ? edit->text().trimmed() : QString();
    const QDir shown = directory();
    const QString path =
        QDir::cleanPath(typed.isEmpty() ? shown.absolutePath() : shown.absoluteFilePath(typed));
    const QFileInfo info(path);
    if (info.exists() && !info.isDir()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Это файл, а не папка:\n") + path);
        return;
    }
    if (!info.exists() && !QDir().mkpath(path)) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Не удалось создать папку:\n") + path);
        return;
    }
    chosen_ = path;
    QDialog::accept();
}

std::optional<std::string> QtFileDialogs::saveFolder(QWidget* parent, const std::string& title) {
    SaveFolderDialog d(parent, QString::fromStdString(title), QDir::currentPath());
    if (d.exec() != QDialog::Accepted || d.chosen().isEmpty()) return std::nullopt;
    return d.chosen().toStdString();
}

}  // namespace tavrin::gui
