// The sum dialog ("So&mma"): the total of one numeric column over every row of the answer.
#pragma once
#include <QDialog>

#include <string>

class QComboBox;

namespace bpx::query {

class RispostaQuery;

class TSommaForm : public QDialog {
public:
    TSommaForm(QWidget *parent, const std::string &ditta, const RispostaQuery &risposta);
    // Sums the chosen column and shows the total ("%.2n", an empty text for 0); returns it.
    double CalcolaSommaClick();

private:
    const RispostaQuery &m_risposta;
    QComboBox *m_colonne;
};

} // namespace bpx::query
