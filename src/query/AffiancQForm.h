// Side-by-side queries: a locked query run again over other tables of the same layout (a previous
// year's copy, another company's table), the answers stitched on their common fields or appended. The
// dialog chooses, for the new block, the table that replaces the main table and each added table, the
// common fields and the stitch; "&Aggiorna e chiudi" appends the block to the definition.
#pragma once
#include "query/DialoghiQuery.h"
#include "query/FunzQuerForm.h"
#include "query/TabellaLavoroQuery.h"

#include <QDialog>

#include <string>
#include <vector>

class QButtonGroup;
class QGroupBox;

namespace bpx::query {

class GrigliaSemplice;
struct VoceCatalogo;

// Whether two tables have the same fields in the same order (names and types); a field of another size
// asks the user, who may refuse.
bool ConfrontaTracciati(const std::vector<tables::FieldDef> &a, const std::vector<tables::FieldDef> &b);

// Removes the last side-by-side block of a definition; false when the query is then side-by-side no
// more (its common fields become ordinary shown fields again).
bool EliminaUltimaQueryAffiancata(tables::Table &definizione);

class TAffiancQForm : public DialogoQuery {
public:
    static constexpr const char *kStessaTabella = "Attenzione: La tabella selezionata è la stessa tabella presente nella query";
    static constexpr const char *kNonCompatibile =
        "Impossibile operare: la tabella selezionata non e compatibile con la tabella da sostituire";
    static constexpr const char *kSelezionareComune = "Selezionare almeno un campo che sia comune per poter proseguire!";
    static constexpr const char *kModi[3] = {"AFFIANCA CON BUCHI", "AFFIANCA SENZA BUCHI", "APPENDI"};
    static constexpr const char *kQueryDiPartenza = "Attenzione: non è possibile collegare la query di partenza";
    static constexpr const char *kCollegataNonCompatibile = "Attenzione le tabelle da affiancare non sono compatibili";

    // sorgente: the current source table (the queried table, or the previous answer of a chain).
    TAffiancQForm(QWidget *parent, const AmbienteQuery &ambiente, const SorgenteQuery &sorgente,
                  tables::Table &definizione, bool &affiancata);
    // exec(): 1 block written, 2 closed

    void ScambiaCampo(int riga);                    // F3 on a common field
    void ScegliTabellaClick(int riga);              // F4 on a table: the file chooser
    bool SostituisciTabella(int riga, const std::string &percorso);
    void ScegliModo(int modo);                      // 0, 1, 2 as the radio group's items
    bool AggiornaEChiudiClick();
    void HelpClick();
    // F5 on the main table: a catalogue query whose answer substitutes it (only when the window's
    // Codice2 is not 0; the engine computes the linked answer).
    void setCollegamento(TFunzQuerForm *motore, double codice2);
    void TastoF5(int riga);
    bool ScegliQueryCollegata(const VoceCatalogo &voce);

    struct Tabella {
        std::string nome, lettera, percorso;
    };
    const std::vector<Tabella> &tabelle() const { return m_tabelle; }

private:
    void Mostra();
    std::string Cartella(const std::string &percorso) const;
    std::string Relativa(const std::string &directory) const;

    AmbienteQuery m_ambiente;
    tables::Table &m_definizione;
    bool &m_affiancata;
    TabellaLavoroQuery m_qaTmp1, m_qaTmp2;
    std::vector<Tabella> m_tabelle;
    std::vector<std::pair<std::string, int>> m_campi;   // common field candidates and their Selezione
    TFunzQuerForm *m_motore = nullptr;
    double m_codice2 = 0;
    QWidget *m_legendaF5;
    GrigliaSemplice *m_grigliaTabelle, *m_grigliaCampi;
    QGroupBox *m_gruppoModo;
    QButtonGroup *m_modo;
};

// The fixed help on the two ways of stitching answers side by side.
class THelpCuciForm : public QDialog {
public:
    explicit THelpCuciForm(QWidget *parent);
};

} // namespace bpx::query
