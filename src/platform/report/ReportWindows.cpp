// The report engine's windows (see ReportWindows.h).
#include "platform/report/ReportWindows.h"

#include "common/Cp1252.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WindowPlace.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace bpx::report {

namespace {

// Makes a push button owned by parent and gives it the object name it is found by. The role is set
// through ui::setRoleName only when one is passed; a null role leaves the button with none.
QPushButton *button(QWidget *parent, const char *objectName, const QString &caption, const char *role = nullptr) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(objectName));
    if (role) ui::setRoleName(b, role);
    return b;
}

} // namespace

// The destination list holds one entry, "Anteprima", so there is nothing to choose there. The
// dialog's answer lies in exec()'s result and in copies().
PrintOptionsDialog::PrintOptionsDialog(QWidget *parent, const QString &caption, bool offerCopies)
    : QDialog(parent) {
    setObjectName(QStringLiteral("PrintOptionsDialog"));
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *destination = new QComboBox(this);
    destination->setObjectName(QStringLiteral("ComboDestinazione"));
    destination->addItem(QStringLiteral("Anteprima"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Destinazione:"), this));
    row->addWidget(destination, 1);
    layout->addLayout(row);
    // The spin box is made even when copies are not offered, so copies() always has a widget to
    // read. Hidden, it keeps the value setRange leaves it, 1.
    m_copies = new QSpinBox(this);
    m_copies->setObjectName(QStringLiteral("EditCopie"));
    m_copies->setRange(1, 99);
    if (offerCopies) {
        auto *copies = new QHBoxLayout;
        copies->addWidget(new QLabel(QStringLiteral("Copie:"), this));
        copies->addWidget(m_copies, 1);
        layout->addLayout(copies);
    } else {
        m_copies->hide();
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *ok = button(this, "ButtonOK", QStringLiteral("OK"), "OK");
    QPushButton *cancel = button(this, "ButtonAnnulla", QStringLiteral("Annulla"), "Cancel");
    // As the default button, OK takes Enter anywhere in the dialog.
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 140);
}

// Always between 1 and 99, the spin box's range.
int PrintOptionsDialog::copies() const { return m_copies->value(); }

ProgressBox::ProgressBox(QWidget *parent, const QString &title, bool withCancel) : QDialog(parent) {
    setObjectName(QStringLiteral("ProgressBox"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    // The label shows the title until the first setProgress call replaces it.
    m_text = new QLabel(title, this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    if (withCancel) {
        QPushButton *cancel = button(this, "ButtonAnnulla", QStringLiteral("Annulla"), "Cancel");
        layout->addWidget(cancel, 0, Qt::AlignRight);
        // Cancel neither closes nor rejects the box; it only raises the flag. The work that shows
        // the box must poll cancelled() and stop on its own.
        connect(cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
    }
    resize(360, 110);
}

void ProgressBox::setProgress(const QString &text, int percent) {
    m_text->setText(text);
    // Out-of-range percentages are held to the bar's range: 130 shows as 100 and -5 as 0.
    m_bar->setValue(std::clamp(percent, 0, 100));
}

// The window keeps a reference to the document, not a copy, so the document must outlive the
// window.
PreviewWindow::PreviewWindow(QWidget *parent, const Document &document, const QString &name)
    : QDialog(parent), m_document(document), m_name(name) {
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("Anteprima di stampa - ") + name);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    QPushButton *first = button(this, "ButtonPrima", QStringLiteral("|<"));
    QPushButton *prior = button(this, "ButtonPrecedente", QStringLiteral("&Precedente"));
    QPushButton *next = button(this, "ButtonSuccessiva", QStringLiteral("&Successiva"));
    QPushButton *last = button(this, "ButtonUltima", QStringLiteral(">|"));
    // The arrows need no more than their text: the bar fits a small screen.
    for (QPushButton *arrow : {first, last})
        arrow->setFixedWidth(arrow->fontMetrics().horizontalAdvance(arrow->text()) + 24);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("LabelPagina"));
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("ComboZoom"));
    // Each percentage is stored as its item's data, 50 to 200. The two fitting items store the
    // negative kFitPage and kFitWidth, which zoom() and resizeEvent() tell apart by sign.
    for (int z : {50, 75, 100, 125, 150, 200}) m_zoomBox->addItem(QString::number(z) + QLatin1Char('%'), z);
    m_zoomBox->addItem(QStringLiteral("Adatta pagina"), kFitPage);
    m_zoomBox->addItem(QStringLiteral("Adatta larghezza"), kFitWidth);
    // Index 2 is "100%". It is chosen before currentIndexChanged is connected, so it paints
    // nothing yet.
    m_zoomBox->setCurrentIndex(2);
    m_zoomBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The box is as wide as eight characters rather than its longest entry, "Adatta larghezza",
    // which keeps the bar narrow.
    m_zoomBox->setMinimumContentsLength(8);
    auto *zoomLabel = new QLabel(QStringLiteral("&Zoom:"), this);
    // With the buddy, the Z mnemonic moves the focus to the zoom box.
    zoomLabel->setBuddy(m_zoomBox);
    QPushButton *print = button(this, "ButtonStampa", QStringLiteral("S&tampa..."));
    // Each key its own letter: "&Precedente" has P.
    QPushButton *pdf = button(this, "ButtonSalvaPdf", QStringLiteral("Salva P&DF..."));
    QPushButton *close = button(this, "ButtonChiudi", QStringLiteral("Ch&iudi"), "Close");
    for (QWidget *w : std::initializer_list<QWidget *>{first, prior, m_pageLabel, next, last, zoomLabel, m_zoomBox,
                                                       print, pdf})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(close);
    layout->addLayout(bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrollPagina"));
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_image = new QLabel(m_scroll);
    m_scroll->setWidget(m_image);
    layout->addWidget(m_scroll, 1);
    // The page count is taken once here; next and last work from this copy.
    const int count = static_cast<int>(m_document.pages.size());
    connect(first, &QPushButton::clicked, this, [this] { m_page = 0; showPage(); });
    // At the first page, prior keeps page 0 and only repaints.
    connect(prior, &QPushButton::clicked, this, [this] { if (m_page > 0) --m_page; showPage(); });
    // With 5 pages, next at index 4 stays at 4.
    connect(next, &QPushButton::clicked, this, [this, count] { if (m_page + 1 < count) ++m_page; showPage(); });
    // An empty document gives page 0 rather than -1.
    connect(last, &QPushButton::clicked, this, [this, count] { m_page = std::max(0, count - 1); showPage(); });
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this, [this] { showPage(); });
    connect(print, &QPushButton::clicked, this, &PreviewWindow::printDocument);
    connect(pdf, &QPushButton::clicked, this, &PreviewWindow::saveAsPdf);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // A page and a half of A4 at 100%, but never more than the screen has free: the bottom and the
    // scroll bar stay in view.
    resize(900, 1000);
    ui::centreOnScreen(this);
    showPage();
}

// Positive item data is a percentage, so 125 gives 1.25. The negative data fits the page to the
// viewport.
double PreviewWindow::zoom() const {
    const int chosen = m_zoomBox->currentData().toInt();
    if (chosen > 0) return chosen / 100.0;
    // The page at 100% against what the scroll area shows, less a margin for the frame.
    const double pageWidth = m_document.pageWidth / 25400.0 * 96;
    const double pageHeight = m_document.pageHeight / 25400.0 * 96;
    // A page with no size can't be fitted, so 100% is used instead.
    if (pageWidth <= 0 || pageHeight <= 0) return 1.0;
    const QSize room = m_scroll->maximumViewportSize() - QSize(8, 8);
    const int scrollBar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    // Fitting the width makes the page taller than the view, so the vertical scroll bar's width is
    // taken off: room 880 and a bar of 16 give (880 - 16) / 793.7 ≈ 1.09.
    const double byWidth = (room.width() - (chosen == kFitWidth ? scrollBar : 0)) / pageWidth;
    const double byHeight = room.height() / pageHeight;
    // "Adatta pagina" takes the smaller ratio so the whole page shows. Either result is held to at
    // least 0.1.
    return std::max(0.1, chosen == kFitWidth ? byWidth : std::min(byWidth, byHeight));
}

// Only the fitting zooms depend on the window's size, so only they repaint on resize; a fixed
// percentage keeps its image.
void PreviewWindow::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    if (m_zoomBox->currentData().toInt() < 0) showPage();
}

void PreviewWindow::showPage() {
    const int count = static_cast<int>(m_document.pages.size());
    // An empty document reads "Pagina 0 di 0".
    m_pageLabel->setText(QStringLiteral("Pagina %1 di %2").arg(count ? m_page + 1 : 0).arg(count));
    const double dpi = 96 * zoom();
    // The pixel size is micrometres / 25400 * dpi, truncated, so A4 at 100% gives 793 × 1122. The
    // size is at least 1, so a page with no size still makes an image.
    const int w = std::max(1, static_cast<int>(m_document.pageWidth / 25400.0 * dpi));
    const int h = std::max(1, static_cast<int>(m_document.pageHeight / 25400.0 * dpi));
    QImage image(w, h, QImage::Format_RGB32);
    // Dots per metre, rounded: 96 dpi gives 96 / 0.0254 + 0.5, about 3780, so the image carries
    // the resolution it was painted at.
    const int dpm = static_cast<int>(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    // An RGB32 image starts uninitialised; the fill gives the paper its white.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // paintPage gets the same dpi the image was sized with, so drawing and image agree in scale.
    m_document.paintPage(painter, m_page, dpi);
    // Painting ends before the image is turned into a pixmap.
    painter.end();
    m_image->setPixmap(QPixmap::fromImage(image));
    // The label takes the page's size, so the scroll area scrolls over the whole page.
    m_image->resize(image.size());
}

void PreviewWindow::printDocument() {
    QPrinter printer(QPrinter::HighResolution);
    // Micrometres over 1000 give millimetres, so 210000 becomes 210.
    printer.setPageSize(QPageSize(QSizeF(m_document.pageWidth / 1000.0, m_document.pageHeight / 1000.0),
                                  QPageSize::Millimeter));
    // With full page, the painter's origin is the paper's corner rather than the printable area.
    printer.setFullPage(true);
    printer.setDocName(m_name);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Stampa"));
    // Cancelling the print dialog prints nothing.
    if (dialog.exec() != QDialog::Accepted) return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        ui::showError("Impossibile avviare la stampa su " + printer.printerName().toStdString());
        return;
    }
    // The dialog counts pages from 1, and 0 means no range. A range of 2 to 3 prints indexes 1 and
    // 2, while no range prints every page. An empty document with no range gives to = -1, and
    // nothing prints.
    int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    int to = printer.toPage() > 0 ? printer.toPage() - 1 : static_cast<int>(m_document.pages.size()) - 1;
    for (int i = from; i <= to; ++i) {
        // The printer starts on its first page, so a new page comes only between pages; otherwise
        // the first sheet would be blank.
        if (i > from) printer.newPage();
        m_document.paintPage(painter, i, printer.resolution());
    }
    painter.end();
}

// For example, "  Conto/Cliente " becomes "Conto_Cliente", then a space, the day as yyyy-MM-dd and
// ".pdf".
QString PreviewWindow::proposedPdfName(const QDate &day) const {
    QString name = m_name.trimmed();
    // A report's name may hold characters no file name takes.
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    // This check comes after the replacement: a name of only spaces becomes "Stampa", but a name
    // of only "?" stays "_".
    if (name.isEmpty()) name = QStringLiteral("Stampa");
    return name + QLatin1Char(' ') + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".pdf");
}

void PreviewWindow::saveAsPdf() {
    const QString proposal = QDir(QDir::homePath()).filePath(proposedPdfName(QDate::currentDate()));
    const auto path = ui::chooseSaveFile("Salva come PDF", "File PDF (*.pdf)", proposal.toStdString());
    // No path means the choice was cancelled, and nothing is written.
    if (!path) return;
    std::string file = *path;
    // Only a name with no suffix gets ".pdf": "conto" becomes "conto.pdf", while "conto.v2" is
    // written as it stands.
    if (QFileInfo(QString::fromStdString(file)).suffix().isEmpty()) file += ".pdf";
    std::string error;
    // writePdf reports failure by returning false, with its reason in error shown as it is.
    if (!m_document.writePdf(file, m_name, error)) {
        ui::showError(error);
        return;
    }
    ui::showInformation("PDF salvato in " + QFileInfo(QString::fromStdString(file)).absoluteFilePath().toStdString());
}

LayoutEditor::LayoutEditor(QWidget *parent, const QString &title, const std::string &path)
    : QDialog(parent), m_path(path) {
    setObjectName(QStringLiteral("LayoutEditor"));
    setWindowTitle(title + QStringLiteral(" - ") + QFileInfo(QString::fromStdString(path)).fileName());
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *layout = new QVBoxLayout(this);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("MemoReport"));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The TypeWriter hint lets a fixed-width font stand in where no family named "Monospace"
    // exists.
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    m_text->setFont(mono);
    layout->addWidget(m_text, 1);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("LabelStato"));
    layout->addWidget(m_state);
    auto *bar = new QHBoxLayout;
    QPushButton *saveButton = button(this, "ButtonSalva", QStringLiteral("&Salva"));
    QPushButton *reloadButton = button(this, "ButtonRicarica", QStringLiteral("&Ricarica"));
    QPushButton *close = button(this, "ButtonChiudi", QStringLiteral("Ch&iudi"), "Close");
    bar->addWidget(saveButton);
    bar->addWidget(reloadButton);
    bar->addStretch();
    bar->addWidget(close);
    layout->addLayout(bar);
    // The lambda drops save()'s result.
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(reloadButton, &QPushButton::clicked, this, &LayoutEditor::reload);
    connect(close, &QPushButton::clicked, this, [this] {
        // Closing asks only when the text differs from what was last read or saved. Answering no
        // closes without saving. A save that fails, on writing or on reading back, keeps the
        // editor open.
        if (m_text->toPlainText() != m_shown &&
            ui::confirmYesNo("Il report è stato modificato. Salvare le modifiche?") && !save())
            return;
        accept();
    });
    resize(900, 700);
    // The first reload fills the editor and sets the encoding, line-end and byte-order flags that
    // save() keeps.
    reload();
}

void LayoutEditor::reload() {
    try {
        const QString text = QString::fromStdString(readLayoutText(m_path, &m_cp1252));
        // The file is written back as it was found: its line ends and a byte-order mark are kept.
        m_crlf = text.contains(QLatin1String("\r\n"));
        QFile file(QString::fromStdString(m_path));
        // The mark is looked for in the raw first three bytes, and only in a file not read as
        // cp1252. A file that can't be opened here counts as having no mark.
        m_bom = !m_cp1252 && file.open(QIODevice::ReadOnly) && file.read(3) == QByteArray("\xEF\xBB\xBF");
        QString shown = text;
        // The editor gets bare line feeds; save() puts CRLF back.
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        m_text->setPlainText(shown);
        // m_shown is taken from the editor rather than from shown, so the close check compares the
        // editor's text with itself as it was.
        m_shown = m_text->toPlainText();
        // The layout is read only after the text is in the editor, so a file with errors is still
        // shown and editable.
        Layout::load(m_path);
        m_state->setText(QStringLiteral("Report letto: ") + QString::fromStdString(m_path));
    } catch (const std::exception &e) {
        // A failure reading either the file or the layout ends up here, as text in the state line,
        // with no dialog.
        m_state->setText(QString::fromUtf8(e.what()));
    }
}

bool LayoutEditor::save() {
    QString shown = m_text->toPlainText();
    if (m_crlf) shown.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // toStdString gives UTF-8, the form utf8ToCp1252 takes for a cp1252 file.
    const std::string text = shown.toStdString();
    QFile file(QString::fromStdString(m_path));
    // Truncate drops all the old content, even when the new text is shorter.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ui::showError("Impossibile scrivere il file " + m_path + ": " + file.errorString().toStdString());
        return false;
    }
    // The byte-order mark, when the file had one, goes before the text, which is in the file's own
    // encoding.
    const std::string bytes = (m_bom ? std::string("\xEF\xBB\xBF") : std::string()) + (m_cp1252 ? utf8ToCp1252(text) : text);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();
    // m_shown moves on once the file is written, so closing won't ask again even when the reading
    // below finds errors.
    m_shown = m_text->toPlainText();
    try {
        Layout::load(m_path);
        m_state->setText(QStringLiteral("Report salvato e riletto: ") + QString::fromStdString(m_path));
        return true;
    } catch (const std::exception &e) {
        m_state->setText(QString::fromUtf8(e.what()));
        // The file stays saved; returning false keeps the editor open when save was called from
        // the close button.
        ui::showWarning(std::string("Il report è stato salvato ma contiene errori: ") + e.what());
        return false;
    }
}

} // namespace bpx::report
