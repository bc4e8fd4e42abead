// The visible-fields dialog: table by table, which fields have a row in the query definition at all.
// Fields that the query shows or conditions stay; the others can be taken out of the definition and
// put back (as hidden rows, at their field position). Nothing changes before "Aggiorna e chiudi".
#pragma once
#include "query/DialoghiQuery.h"
#include "query/FunzQuerForm.h"
#include "query/TabellaLavoroQuery.h"

#include <QDialog>

#include <string>
#include <vector>

class QPushButton;
class QWidget;

namespace bpx::query {

class GrigliaSemplice;

class TCampiVisForm : public DialogoQuery {
public:
    static constexpr const char *kSelezionareTabella = "Selezionare almeno una tabella per proseguire";

    // Selezione of a field row: header, no row in the definition, a row that may go, a row that stays.
    enum Selezione { Nessuna = 0, Presente = 1, Obbligatoria = 2, Intestazione = 9 };

    TCampiVisForm(QWidget *parent, const AmbienteQuery &ambiente, const SorgenteQuery &tabella, tables::Table &definizione);

    // exec(): 1 definition rebuilt, 2 nothing changed
    void ScambiaTabella(int riga);
    bool MostraCampiClick();
    void ScambiaCampo(int riga);
    void RendiTutto(int da, int a);
    void AggiornaEChiudiClick();

    struct Tabella {
        std::string nome, percorso, lettera;   // lettera empty for the main table
        int selezione = 0;
    };
    struct Campo {
        std::string nome;
        int selezione = 0;
        size_t tabella = 0;   // index into the tables
    };
    const std::vector<Tabella> &tabelle() const { return m_tabelle; }
    const std::vector<Campo> &campi() const { return m_campi; }

private:
    void MostraTabelle();
    void MostraCampi();

    AmbienteQuery m_ambiente;
    tables::Table &m_definizione;
    Definizione m_righe;
    TabellaLavoroQuery m_cvTmp1, m_cvTmp2, m_intTmp2;
    std::vector<Tabella> m_tabelle;
    std::vector<Campo> m_campi;
    GrigliaSemplice *m_grigliaTabelle, *m_grigliaCampi;
    QWidget *m_parteCampi;
    QPushButton *m_mostraCampi;
};

} // namespace bpx::query
