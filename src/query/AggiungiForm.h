// Adding a joined table to a query: the table file, the pairs of equal fields that join it, and the
// fields it brings. Nothing reaches the definition before "&Riporta", which appends the header row
// (file = letter), one row per pair and one row per field brought, under the table's one-letter alias.
#pragma once
#include "query/DialoghiQuery.h"
#include "query/FunzQuerForm.h"
#include "query/TabellaLavoroQuery.h"

#include <QDialog>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLineEdit;
class QWidget;

namespace bpx::query {

class GrigliaSemplice;

// The alias of the next added table: the letter after the highest one in use, "A" when none is.
char ProssimaLettera(const Definizione &righe);

class TAggiungiForm : public DialogoQuery {
public:
    static constexpr const char *kGiaPrincipale = "Tabella gia presente nella Query come tabella principale!";
    static constexpr const char *kGiaPresente = "Tabella gia presente nella Query!";
    static constexpr const char *kScegliereTabella = "Si prega di scegliere una tabella da collegare!!";
    static constexpr const char *kCreareCollegamento = "Si prega di creare almeno un collegamento!!";
    static constexpr const char *kScegliereCampo = "Si prega di scegliere almeno un campo da visualizzare!!";

    TAggiungiForm(QWidget *parent, const AmbienteQuery &ambiente, const SorgenteQuery &tabella, tables::Table &definizione);

    // exec(): 1 rows written, 2 closed
    void ButtonTabellaClick();
    // The table chosen (a full path): checked, and on success the join part is shown.
    bool ImpostaTabella(const std::string &percorso);
    void AggiungiCollegamentoClick();
    void ScambiaCampo(int riga);
    void SelezionaTutti(int mostra);
    void AnnullaClick();
    bool RiportaClick();

private:
    void MostraParteJoin(bool mostra);
    void AggiornaGriglie();
    std::string DirectoryCompleta(const std::string &dir) const;

    AmbienteQuery m_ambiente;
    SorgenteQuery m_tabella;
    tables::Table &m_definizione;
    TabellaLavoroQuery m_quTmp1, m_quTmp2;
    std::vector<std::pair<std::string, std::string>> m_coppie;   // query side, added-table side
    std::vector<std::pair<std::string, int>> m_campi;            // field, Mostra
    QLineEdit *m_editNome, *m_editDir;
    QWidget *m_parteJoin;
    QComboBox *m_comboPrincipale, *m_comboCollegata;
    GrigliaSemplice *m_grigliaCoppie, *m_grigliaCampi;
};

} // namespace bpx::query
