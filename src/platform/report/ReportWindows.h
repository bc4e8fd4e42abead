// The report engine's own windows: the print options dialog, the progress box, the preview and the
// layout editor. Built in code with object names that scripts use (ButtonOK, ButtonAnnulla, ...).
#pragma once
#include "platform/report/Document.h"

#include <QDialog>

#include <string>

class QLabel;
class QProgressBar;
class QPlainTextEdit;
class QScrollArea;
class QComboBox;
class QSpinBox;

namespace bpx::report {

// "Configurazione parametri di stampa": destination and copies. exec() gives Accepted or Rejected.
class PrintOptionsDialog : public QDialog {
public:
    PrintOptionsDialog(QWidget *parent, const QString &caption, bool offerCopies);
    int copies() const;

private:
    QSpinBox *m_copies = nullptr;
};

// The box shown while printing: a text, a bar and, when asked, a cancel button.
class ProgressBox : public QDialog {
public:
    ProgressBox(QWidget *parent, const QString &title, bool withCancel);
    void setProgress(const QString &text, int percent);
    bool cancelled() const { return m_cancelled; }

private:
    QLabel *m_text = nullptr;
    QProgressBar *m_bar = nullptr;
    bool m_cancelled = false;
};

// The preview: page by page, zoom, print on a printer, save as PDF.
class PreviewWindow : public QDialog {
public:
    PreviewWindow(QWidget *parent, const Document &document, const QString &name);

private:
    void showPage();
    void printDocument();
    void saveAsPdf();

    const Document &m_document;
    QString m_name;
    int m_page = 0;
    double m_zoom = 1.0;
    QLabel *m_image = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_zoomBox = nullptr;
};

// The layout editor: the file's text, saved and read back (checked) from here.
class LayoutEditor : public QDialog {
public:
    LayoutEditor(QWidget *parent, const QString &title, const std::string &path);
    // Saves the text; reads it back as a layout and reports what is wrong. True when it reads.
    bool save();
    void reload();

private:
    std::string m_path;
    bool m_cp1252 = false;
    QString m_saved;   // the text as the file holds it: closing asks to save only when they differ
    QPlainTextEdit *m_text = nullptr;
    QLabel *m_state = nullptr;
};

} // namespace bpx::report
