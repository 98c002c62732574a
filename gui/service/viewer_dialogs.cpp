#include "service/viewer_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QStringList>

#include "app/russian_file_dialog.h"

namespace tavrin::gui {

namespace {

ViewerDialogs qtDialogs;
ViewerDialogs* current = nullptr;

std::optional<std::string> run(QFileDialog& d) {
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return d.selectedFiles().first().toStdString();
}

}  // namespace

QString defaultPdfPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("Печать.pdf"));
}

QStringList qtNameFilters(const std::vector<FileFilter>& filters) {
    QStringList out;
    for (const auto& f : filters) {
        QString pattern = QString::fromStdString(f.pattern);
        pattern.replace(';', ' ');
        out << QString::fromStdString(f.name) + " (" + pattern + ")";
    }
    return out;
}

std::optional<std::string> ViewerDialogs::openFile(QWidget* parent, const std::string& title,
                                                   const std::vector<FileFilter>& filters,
                                                   const std::string& folder) {
    QFileDialog d(parent, QString::fromStdString(title), QString::fromStdString(folder));
    makeRussian(d);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setNameFilters(qtNameFilters(filters));
    return run(d);
}

std::optional<std::string> ViewerDialogs::saveFile(QWidget* parent, const std::string& title,
                                                   const std::vector<FileFilter>& filters,
                                                   const std::string& defaultExtension,
                                                   const std::string& folder) {
    QFileDialog d(parent, QString::fromStdString(title), QString::fromStdString(folder));
    makeRussian(d);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setNameFilters(qtNameFilters(filters));
    d.setDefaultSuffix(QString::fromStdString(defaultExtension));
    return run(d);
}

bool ViewerDialogs::choosePrinter(QWidget* parent, QPrinter& printer, int lastPage,
                                  bool hasSelection, PrintListRequest& request) {
    // Without a printer the printout goes to a PDF file: offer one in the
    // user's documents folder, not in the program's working folder.
    if (printer.outputFileName().isEmpty() && QPrinterInfo::availablePrinters().isEmpty())
        printer.setOutputFileName(defaultPdfPath());
    QPrintDialog d(&printer, parent);
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintToFile;
    if (lastPage > 0) {
        options |= QAbstractPrintDialog::PrintPageRange;
        d.setMinMax(1, lastPage);
        d.setFromTo(1, lastPage);
    }
    if (hasSelection) options |= QAbstractPrintDialog::PrintSelection;
    d.setOptions(options);
    if (d.exec() != QDialog::Accepted) return false;
    switch (d.printRange()) {
        case QAbstractPrintDialog::PageRange:
            request.range = PrintListRequest::Range::Pages;
            request.fromPage = d.fromPage();
            request.toPage = d.toPage();
            break;
        case QAbstractPrintDialog::Selection:
            request.range = PrintListRequest::Range::Selection;
            break;
        default:
            request.range = PrintListRequest::Range::All;
            break;
    }
    return true;
}

void ViewerDialogs::preview(QWidget* parent, QPrinter& printer,
                            const std::function<void(QPrinter&)>& paint) {
    QPrintPreviewDialog d(&printer, parent);
    d.setWindowTitle(QStringLiteral("Предварительный просмотр"));
    QObject::connect(&d, &QPrintPreviewDialog::paintRequested, &d,
                     [&paint](QPrinter* p) { paint(*p); });
    d.exec();
}

ViewerDialogs& viewerDialogs() {
    return current ? *current : qtDialogs;
}

void setViewerDialogs(ViewerDialogs* dialogs) {
    current = dialogs;
}

}  // namespace tavrin::gui
