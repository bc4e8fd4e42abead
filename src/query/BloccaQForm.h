// The lock of a query: a "QUERY BLOCCATA" row (kind 7) after the last row, with an empty Condizione for
// a simple lock or the scrambled six-character key for a lock with a key. A locked query keeps its
// structure; a lock with a key comes off only after the key has been accepted.
#pragma once
#include "query/DialoghiQuery.h"
#include "query/DefinizioneQuery.h"

#include <QDialog>

#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace bpx::query {

enum class StatoBlocco { Nessuno, Semplice, ConChiave };

// The state a definition's first lock row gives, with its stored key.
StatoBlocco LeggiStatoBlocco(const Definizione &righe, std::string *chiave = nullptr);
// One number from 0 to 255 per character of the key (its Windows-1252 byte), separated by blanks:
// s(kn,k1) s(k1,k2) ... s(kn-1,kn), s(a,b) being the 8-bit complement of (a AND M1) OR (b AND M2).
std::string ChiaveCriptata(const std::string &chiave);

class TBloccaQForm : public DialogoQuery {
public:
    static constexpr const char *kInserireChiave = "Inserire una chiave";
    static constexpr const char *kSeiCaratteri = "La chiave inserita deve essere composta da sei caratteri!";
    static constexpr const char *kCaratteriUguali = "Impossibile inserire una chiave con tutti i caratteri uguali!";
    static constexpr const char *kChiaveErrata = "Chiave Errata";
    static constexpr const char *kNuovaChiave = "Nuova chiave corretta";
    static constexpr const char *kChiaveNonValida = "Impossibile proseguire: Chiave non valida";

    // bloccata: the window's locked flag, set on OK; definizione: the window's definition table.
    TBloccaQForm(QWidget *parent, bool &bloccata, const std::string &ditta, tables::Table &definizione);

    void ButtonAccettaClick();
    void OKClick();

private:
    void AggiornaControlli();
    bool ChiaveUtilizzabile(bool ancheLunghezza) const;

    bool &m_bloccata;
    tables::Table &m_definizione;
    StatoBlocco m_stato = StatoBlocco::Nessuno;
    std::string m_chiaveMemorizzata;
    bool m_chiaveValida = false;
    QCheckBox *m_checkBloccata;
    QCheckBox *m_checkChiave;
    QWidget *m_panelChiave;
    QLineEdit *m_editChiave;
    QPushButton *m_buttonAccetta;
};

} // namespace bpx::query
