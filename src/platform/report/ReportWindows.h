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
class QDate;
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
// It opens within the free area of the screen; "Adatta pagina" and "Adatta larghezza" zoom the page to
// what the window shows, and follow the window when it is resized.
class PreviewWindow : public QDialog {
public:
    PreviewWindow(QWidget *parent, const Document &document, const QString &name);
    // The file name "Salva PDF" proposes: the report's name and the day ("LETTRAP 2026-03-09.pdf").
    QString proposedPdfName(const QDate &day) const;
    double zoom() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kFitPage = -1;    // zoom box data of the two fitting zooms
    static constexpr int kFitWidth = -2;
    void showPage();
    void printDocument();
    void saveAsPdf();

    const Document &m_document;
    QString m_name;
    int m_page = 0;
    QScrollArea *m_scroll = nullptr;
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
    bool m_cp1252 = false;   // the file's encoding, line ends and byte-order mark, kept when saving
    bool m_crlf = false;
    bool m_bom = false;
    QString m_shown;   // the text as last read or saved: closing asks to save only when it was changed
    QPlainTextEdit *m_text = nullptr;
    QLabel *m_state = nullptr;
};

} // namespace bpx::report
