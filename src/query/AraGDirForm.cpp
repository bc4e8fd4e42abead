// The directory chooser. On this system the one "drive" is the root; the user's home is offered beside it.
#include "query/AraGDirForm.h"
#include "query/DialoghiQuery.h"

#include "common/Paths.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace bpx::query {

// m_iniziale keeps the directory passed in, so that scelta() can give it back unchanged when the
// dialog is cancelled, however far the user has browsed.
TAraGDirForm::TAraGDirForm(QWidget *parent, const std::string &ditta, const std::string &directory)
    : QDialog(parent), m_iniziale(directory) {
    setObjectName("AraGDirForm");
    setWindowTitle(QString::fromStdString(std::string(kCaption) + " - Ditta: " + ditta));
    resize(380, 320);
    auto *layout = new QVBoxLayout(this);
    m_unita = new QComboBox(this);
    m_unita->setObjectName("DriveComboBox1");
    // The root and the user's home are the only two entries; choosing either one enters it through
    // textActivated below.
    m_unita->addItem("/");
    m_unita->addItem(QDir::homePath());
    layout->addWidget(m_unita);
    m_lista = new QListWidget(this);
    m_lista->setObjectName("DirectoryListBox1");
    layout->addWidget(m_lista, 1);
    m_etichetta = new QLabel(this);
    m_etichetta->setObjectName("Label1");
    layout->addWidget(m_etichetta);
    const auto [ok, annulla] = AggiungiPulsantiOkAnnulla(this, layout);

    connect(m_unita, &QComboBox::textActivated, this, [this](const QString &t) { Entra(t.toStdString()); });
    // Each name is resolved against m_directory: ".." goes one level up, anything else goes into
    // that subfolder. When cd fails, dir stays put and Entra just lists the same directory again.
    auto entra = [this](QListWidgetItem *item) {
        if (!item) return;
        const QString nome = item->text();
        QDir dir(QString::fromStdString(m_directory));
        if (nome == "..") dir.cdUp();
        else dir.cd(nome);
        Entra(dir.absolutePath().toStdString());
    };
    connect(m_lista, &QListWidget::itemClicked, this, entra);
    // Both itemClicked and itemActivated are connected, so a single click enters a folder as well
    // as Enter or a double click does.
    connect(m_lista, &QListWidget::itemActivated, this, entra);
    connect(ok, &QPushButton::clicked, this, [this] {
        m_esito = "ok";
        accept();
    });
    connect(annulla, &QPushButton::clicked, this, [this] {
        m_esito = "cancel";
        reject();
    });
    // An empty or missing starting directory falls back to the home directory.
    Entra(directory.empty() || !directoryExists(directory) ? QDir::homePath().toStdString() : directory);
}

void TAraGDirForm::Entra(const std::string &directory) {
    // The path is normalized and made absolute before it is stored, so that Riempi, the label and
    // the ".." handling all work from one absolute form.
    m_directory = QDir(QString::fromStdString(normalizePath(directory))).absolutePath().toStdString();
    Riempi();
}

void TAraGDirForm::Riempi() {
    m_lista->clear();
    const QDir dir(QString::fromStdString(m_directory));
    // ".." is left out at the root, so the list never offers a way above "/".
    if (!dir.isRoot()) m_lista->addItem("..");
    // sorted by name whatever the file system lists first
    for (const QString &nome : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        m_lista->addItem(nome);
    m_etichetta->setText(QString::fromStdString(m_directory));
}

// After OK the current directory is given with its closing separator; after Cancel (the default)
// it is the one the dialog opened with.
std::string TAraGDirForm::scelta() const { return m_esito == "ok" ? withTrailingSlash(m_directory) : m_iniziale; }

} // namespace bpx::query
