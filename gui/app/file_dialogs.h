// The file dialogs of the main window behind a small interface, so that the
// tests answer them without a modal loop.
#pragma once

#include <QFileDialog>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "app/shell.h"

class QWidget;

namespace tavrin::gui {

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    virtual std::optional<std::string> openFile(QWidget* parent, const std::string& title,
                                                const std::vector<FileFilter>& filters) = 0;
    virtual std::optional<std::string> saveFile(QWidget* parent, const std::string& title,
                                                const std::vector<FileFilter>& filters,
                                                const std::string& defaultExtension) = 0;
    virtual std::optional<std::string> folder(QWidget* parent, const std::string& title) = 0;
    // The folder to save a database folder into: a name that does not exist
    // yet is taken and the folder made. The same as folder() unless given.
    virtual std::optional<std::string> saveFolder(QWidget* parent, const std::string& title) {
        return folder(parent, title);
    }
};

// The save-folder dialog: the folder typed or chosen is taken with Enter or
// "Сохранить", and one that does not exist yet is made first (Qt's own
// folder dialog refuses a name it does not find).
class SaveFolderDialog : public QFileDialog {
  public:
    SaveFolderDialog(QWidget* parent, const QString& title, const QString& start);
    // The folder taken (empty until accepted).
    const QString& chosen() const { return chosen_; }
    void accept() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QString chosen_;
};

// QFileDialog, starting in the current directory; the save dialog leaves
// the overwrite question to the caller.
class QtFileDialogs : public FileDialogs {
  public:
    std::optional<std::string> openFile(QWidget* parent, const std::string& title,
                                        const std::vector<FileFilter>& filters) override;
    std::optional<std::string> saveFile(QWidget* parent, const std::string& title,
                                        const std::vector<FileFilter>& filters,
                                        const std::string& defaultExtension) override;
    std::optional<std::string> folder(QWidget* parent, const std::string& title) override;
    std::optional<std::string> saveFolder(QWidget* parent, const std::string& title) override;
};

}  // namespace tavrin::gui
