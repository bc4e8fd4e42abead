// The sort and totals dialog ("&Ord./Tot."): which answer columns make the sort key, in which order and
// direction, and which are totalled at the end of the printout. It rewrites the sort and totals digits
// of the columns' Raggruppa codes and leaves their digit grouping alone.
#pragma once
#include "query/DialoghiQuery.h"
#include <QDialog>

#include <array>
#include <string>
#include <vector>

class QListWidget;
class QRadioButton;

namespace bpx::query {

class RispostaQuery;

class TOrdETotForm : public DialogoQuery {
public:
    static constexpr const char *kTroppiCampi = "Attenzione: Troppi campi in Chiave di ordinamento";

    TOrdETotForm(QWidget *parent, const std::string &ditta, const RispostaQuery &risposta, std::array<int, 256> &codici);
    // exec(): 1 "&Aggiorna", 2 "Ch&iudi"
    // Moves the current item of a list to its partner list ("Campi disponibili:" <-> "Chiave:",
    // "Campi numerici:" <-> "Campi con totali:"), as a double click does.
    void Sposta(QListWidget *da);
    void AggiornaClick();
    QListWidget *lista(const char *nome) const;
    static std::vector<std::string> Voci(const QListWidget *lista);

private:
    QListWidget *Compagna(QListWidget *lista) const;
    std::array<int, 256> &m_codici;
    int m_colonne;
    QListWidget *m_chiave, *m_disponibili, *m_totali, *m_numerici;
    QRadioButton *m_decrescente;
};

} // namespace bpx::query
