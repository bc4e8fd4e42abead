/*
 * Lists the saved queries of the catalogue table STOQUER.DB in a grid of code, title, table and
 * path, read once in the constructor from the ARAQSTO\\STOQUER folder under the work folder.
 * m_voci holds the entries in grid order, so RitornaClick can map the grid's current row straight
 * to an entry, store it in m_scelta and accept. Chiudi rejects and leaves m_scelta empty.
 */
#include "query/RQueryForm.h"

#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/tables/Table.h"
#include "platform/ui/Dialogs.h"
#include "query/GrigliaSemplice.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace bpx::query {

TRQueryForm::TRQueryForm(QWidget *parent, const std::string &ditta, const std::string &lavoroDir) : QDialog(parent) {
    setObjectName("RQueryForm");
    setWindowTitle(QString::fromStdString("Selezione Query che generano risposte da collegare - Ditta: " + ditta));
    auto *layout = new QVBoxLayout(this);
    m_griglia = new GrigliaSemplice(this, "DBGrid1", {"Codice", "Titolo", "Tabella", "Percorso"});
    layout->addWidget(m_griglia, 1);
    auto *fondo = new QHBoxLayout;
    fondo->addStretch();
    auto *ritorna = new QPushButton("&Ritorna", this);
    ritorna->setObjectName("ButtonRitorna");
    auto *chiudi = new QPushButton("Ch&iudi", this);
    chiudi->setObjectName("ButtonChiudi");
    for (QPushButton *b : {ritorna, chiudi}) {
        b->setAutoDefault(false);
        fondo->addWidget(b);
    }
    layout->addLayout(fondo);
    connect(ritorna, &QPushButton::clicked, this, [this] { RitornaClick(); });
    connect(chiudi, &QPushButton::clicked, this, [this] { reject(); });
    resize(560, 360);
    try {
        // A missing catalogue leaves the grid empty with no message. A read error is shown, and
        // the entries read before it still fill the grid. Codice is read as a float and shown
        // through formatFloat.
        tables::Table catalogo(joinPath(lavoroDir, "ARAQSTO\\STOQUER"), "STOQUER.DB");
        if (catalogo.exists()) {
            catalogo.open();
            for (catalogo.first(); !catalogo.eof(); catalogo.next())
                m_voci.push_back({catalogo.fieldByName("Codice").asFloat(), trim(catalogo.fieldByName("Titolo").asString()),
                                  trim(catalogo.fieldByName("Tabella").asString()),
                                  trim(catalogo.fieldByName("Percorso").asString())});
        }
    } catch (const std::exception &e) {
        ui::showError(e.what());
    }
    std::vector<std::vector<std::string>> righe;
    for (const VoceCatalogo &v : m_voci) righe.push_back({formatFloat(v.codice), v.titolo, v.tabella, v.percorso});
    m_griglia->Mostra(righe);
}

void TRQueryForm::RitornaClick() {
    const int r = m_griglia->currentRow();
    // With no current row (-1), or a row past the entries, the dialog stays open and m_scelta is
    // unchanged.
    if (r < 0 || r >= static_cast<int>(m_voci.size())) return;
    m_scelta = m_voci[static_cast<size_t>(r)];
    accept();
}

} // namespace bpx::query
