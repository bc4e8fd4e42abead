/*
 * Builds two modal dialogs that each collect one new row for a letter: TNew1Form with four text
 * fields that make a RigaRappresentante, and TNew2Form with the fourteen fields of kCampiNuovo
 * that make a RigaSituazione. Both derive from DialogoNuovaRiga, which sets the object name and
 * caption, stacks the fields over OK and Cancel in completa, and reduces exec to 1 or 2. Callers
 * run exec and then read Riga(), which copies each field's text.
 */
#include "agents/DialoghiNuovaRiga.h"

#include "agents/CompletamentoData.h"
#include "agents/FinestreStampe.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace bpx {

namespace {

// lunghezza is passed unchanged to CampoTesto, and -1 gives a CampoData instead.
struct CampoNuovo {
    const char *nome, *etichetta;
    int lunghezza;   // 0: free; -1: a date field
};
// The row order here is the form's order, and Riga finds each field by these names.
constexpr CampoNuovo kCampiNuovo[] = {
    {"EditFornitore", "Fornitore:", 10},          {"EditDataPagamento", "Data Pagamento:", -1},
    {"EditDataFattura", "Data Fattura:", -1},     {"EditTributo", "Tributo:", 4},
    {"EditNumeroFattura", "Numero Fattura:", 12}, {"EditOnorari", "Onorari:", 0},
    {"EditRimborsi", "Rimborsi:", 0},             {"EditIva", "Iva:", 0},
    {"EditTotaleFattura", "Totale Fattura:", 0},  {"EditImponibileIrpef", "Imponibile IRPEF:", 0},
    {"EditPercRitenuta", "Perc. Rit.Acc:", 0},    {"EditImportoRitenuta", "Importo Ritenuta:", 0},
    {"EditTotalePagato", "Totale Pagato:", 0},    {"EditEstremiVers", "Estremi Vers.:", 20}};

} // namespace

// Both dialogs are captioned as the agents' list, as the product captions them.
DialogoNuovaRiga::DialogoNuovaRiga(QWidget *owner, const char *nome, const std::string &ditta) : QDialog(owner) {
    setObjectName(nome);
    setWindowTitle(QString::fromStdString("Nuovo record lettera riepilogativa Rappresentanti - Ditta: " + ditta));
}

void DialogoNuovaRiga::completa(QFormLayout *campi) {
    // The layout is parented to the dialog, which becomes its layout, so each constructor calls
    // completa once, at its end.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campi);
    layout->addLayout(BottoniOkCancel(this));
}

// Returns 1 for OK and 2 for any other way of closing, including Cancel.
int DialogoNuovaRiga::exec() { return QDialog::exec() == QDialog::Accepted ? 1 : 2; }

TNew1Form::TNew1Form(QWidget *owner, const std::string &ditta) : DialogoNuovaRiga(owner, "New1Form", ditta) {
    auto *form = new QFormLayout;
    // The fields are kept as members, and Riga reads them directly.
    m_fornitore = CampoTesto(this, "EditFornitore", 10);
    m_imponibile = CampoTesto(this, "EditImponibileIrpef", 0);
    m_ritenuta = CampoTesto(this, "EditImportoRitenuta", 0);
    m_tributo = CampoTesto(this, "EditTributo", 4);
    form->addRow("Fornitore:", m_fornitore);
    form->addRow("Imponibile IRPEF:", m_imponibile);
    form->addRow("Importo Ritenuta:", m_ritenuta);
    form->addRow("Tributo:", m_tributo);
    completa(form);
}

RigaRappresentante TNew1Form::Riga() const {
    return {m_fornitore->text().toStdString(), m_imponibile->text().toStdString(), m_ritenuta->text().toStdString(),
            m_tributo->text().toStdString()};
}

TNew2Form::TNew2Form(QWidget *owner, const std::string &ditta) : DialogoNuovaRiga(owner, "New2Form", ditta) {
    auto *form = new QFormLayout;
    // Date fields get a CampoData with the object name set here, because CampoTesto is not used
    // for them.
    for (const CampoNuovo &c : kCampiNuovo) {
        QLineEdit *campo = nullptr;
        if (c.lunghezza < 0) {
            campo = new CampoData(this);
            campo->setObjectName(c.nome);
        } else {
            campo = CampoTesto(this, c.nome, c.lunghezza);
        }
        form->addRow(c.etichetta, campo);
    }
    completa(form);
}

// Looks up the child by object name, and Riga dereferences the result, so each name Riga asks for
// must appear in kCampiNuovo.
QLineEdit *TNew2Form::campo(const char *nome) const { return findChild<QLineEdit *>(nome); }

RigaSituazione TNew2Form::Riga() const {
    // Text is taken as typed: dates stay dd/MM/yyyy and amounts are not converted.
    auto t = [this](const char *nome) { return campo(nome)->text().toStdString(); };
    RigaSituazione r;
    r.fornitore = t("EditFornitore");
    r.dataPagamento = t("EditDataPagamento");
    r.dataFattura = t("EditDataFattura");
    r.tributo = t("EditTributo");
    r.numeroFattura = t("EditNumeroFattura");
    r.onorari = t("EditOnorari");
    r.rimborsi = t("EditRimborsi");
    r.iva = t("EditIva");
    r.totaleFattura = t("EditTotaleFattura");
    r.imponibileIrpef = t("EditImponibileIrpef");
    r.percRitenuta = t("EditPercRitenuta");
    r.importoRitenuta = t("EditImportoRitenuta");
    r.totalePagato = t("EditTotalePagato");
    r.estremiVers = t("EditEstremiVers");
    return r;
}

} // namespace bpx
