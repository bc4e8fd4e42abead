// The year/month extraction (F8): a date field of the definition, the year or the month, and the name
// of the answer column; the text becomes a select item of the query.
#pragma once
#include "query/DialoghiQuery.h"
#include <QDialog>

#include <string>
#include <vector>

class QButtonGroup;
class QLineEdit;
class QListWidget;

namespace bpx::query {

class TRaggMesiForm : public DialogoQuery {
public:
    static constexpr const char *kSelezionareCampo = "Selezionare un campo data!";
    static constexpr const char *kSelezionareDato = "Selezionare il dato da estrarre!";
    static constexpr const char *kImpostareNome = "Impostare il nome del campo di risposta!";

    TRaggMesiForm(QWidget *parent, const std::string &ditta, const std::vector<std::string> &campiData);
    // exec(): 1 with a text, 2 otherwise
    bool OKClick();
    // "(EXTRACT (YEAR from Campo)) AS Nome" or the MONTH form.
    const std::string &testo() const { return m_testo; }

private:
    QListWidget *m_lista;
    QButtonGroup *m_dato;
    QLineEdit *m_nome;
    std::string m_testo;
};

} // namespace bpx::query
