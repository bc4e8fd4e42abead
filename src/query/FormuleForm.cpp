/*
 * Builds the formula dialog. The field combo appends the chosen name to the formula line, the user
 * types the answer column's name, and OK accepts only a non-blank formula. The caller reads
 * testo() after exec() returns 1; it wraps the formula and the name as a CALC condition for a
 * definition row. The read-only memo shows TestoAiuto, the list of operators and functions a
 * formula may use.
 */
#include "query/FormuleForm.h"
#include "query/DialoghiQuery.h"

#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace bpx::query {

const char *TFormuleForm::TestoAiuto() {
    // A static string, so the returned pointer stays valid for the whole program.
    return "Operatori tra numeri: x+y, x-y, x/y, x*y\n"
           "Operatori tra date: x+n, x-n\n"
           "Operatori tra stringhe: x+y, UPPER()\n"
           "Funzioni: SUM, COUNT, MIN, MAX, AVG, SUMNOGROUP, SOMMAPROG\n"
           "Funzioni procedurali: SUMNOGROUP, SOMMAPROG, INTEROQMT\n"
           "Le funzioni procedurali non sono realizzate dal solo motore SQL: non si possono combinare con altre "
           "funzioni nella stessa espressione, richiedono che il campo a cui si applicano sia selezionato, ed è "
           "meglio usarle da sole in una query, con le altre funzioni in query successive.\n"
           "SOMMAPROG(CampoDaSommare,CampoOrdinamento1,..CampoOrdinamentoN)";
}

TFormuleForm::TFormuleForm(QWidget *parent, const std::string &ditta, const std::vector<std::string> &campi,
                           const std::string &corrente)
    : DialogoQuery(parent) {
    setObjectName("FormuleForm");
    setWindowTitle(QString::fromStdString("Inserisci Formule - Ditta: " + ditta));
    auto *layout = new QVBoxLayout(this);
    auto *riga = new QHBoxLayout;
    m_campi = new QComboBox(this);
    m_campi->setObjectName("ComboCampi");
    for (const std::string &c : campi) m_campi->addItem(QString::fromStdString(c));
    // When corrente is not among the fields, findText gives -1 and the combo falls back to the
    // first field.
    m_campi->setCurrentIndex(std::max(m_campi->findText(QString::fromStdString(corrente)), 0));
    auto *aggiungi = new QPushButton("Aggiungi campo alla formula", this);
    aggiungi->setObjectName("ButtonAggiungiCampo");
    aggiungi->setAutoDefault(false);
    riga->addWidget(m_campi, 1);
    riga->addWidget(aggiungi);
    layout->addLayout(riga);
    layout->addWidget(new QLabel("Formula:", this));
    m_formula = new QLineEdit(this);
    m_formula->setObjectName("EditFormula");
    layout->addWidget(m_formula);
    layout->addWidget(new QLabel("Nome campo di risposta:", this));
    m_nome = new QLineEdit(this);
    m_nome->setObjectName("EditNome");
    layout->addWidget(m_nome);
    auto *aiuto = new QPlainTextEdit(QString::fromUtf8(TestoAiuto()), this);
    aiuto->setObjectName("MemoAiuto");
    aiuto->setReadOnly(true);
    layout->addWidget(aiuto, 1);
    const auto [ok, annulla] = AggiungiPulsantiOkAnnulla(this, layout);
    connect(aggiungi, &QPushButton::clicked, this, [this] { AggiungiCampoClick(); });
    connect(ok, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(annulla, &QPushButton::clicked, this, &DialogoQuery::Annulla);
    resize(520, 420);
    m_formula->setFocus();
}

void TFormuleForm::AggiungiCampoClick() {
    // The name is appended at the end of the formula, not at the cursor, and with no separator.
    // Any operator between two fields has to be typed by the user.
    m_formula->setText(m_formula->text() + m_campi->currentText());
    m_formula->setFocus();
}

std::string TFormuleForm::testo() const {
    // The name is trimmed and the formula is not. For example, formula "A+B" with name " Tot "
    // gives "(CALC (A+B) AS Tot)", and a blank name gives "(CALC (A+B))".
    const std::string nome = m_nome->text().trimmed().toStdString();
    return "(CALC (" + m_formula->text().toStdString() + ")" + (nome.empty() ? "" : " AS " + nome) + ")";
}

bool TFormuleForm::OKClick() {
    // A blank formula shows the warning and then closes the dialog through Annulla, so exec()
    // returns 2 rather than keeping the dialog open.
    if (m_formula->text().trimmed().isEmpty()) {
        ui::showWarning(kFormulaNonImpostata);
        Annulla();
        return false;
    }
    Conferma();
    return true;
}

} // namespace bpx::query
