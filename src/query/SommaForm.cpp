/*
 * Offers the answer's integer, float, small integer, currency and BCD columns in a combo, keeping
 * each one's answer column index as item data. On Calcola it sums that column over every row of
 * the answer, rounds to two decimals and shows the result; Chiudi rejects. The answer is held by
 * reference and must outlive the dialog.
 */
#include "query/SommaForm.h"

#include "common/Arrotonda.h"
#include "common/ItalianFormat.h"
#include "platform/ui/Dialogs.h"
#include "query/RispostaQuery.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace bpx::query {

using tables::FieldType;

TSommaForm::TSommaForm(QWidget *parent, const std::string &ditta, const RispostaQuery &risposta)
    : QDialog(parent), m_risposta(risposta) {
    setObjectName("SommaForm");
    setWindowTitle(QString::fromStdString("Calcolo somma - Ditta: " + ditta));
    auto *layout = new QVBoxLayout(this);
    m_colonne = new QComboBox(this);
    m_colonne->setObjectName("ComboCampi");
    for (int c = 0; c < risposta.numeroColonne(); ++c) {
        const FieldType t = risposta.tipoColonna(c);
        if (t == FieldType::Integer || t == FieldType::Float || t == FieldType::SmallInt || t == FieldType::Currency ||
            t == FieldType::Bcd)
            m_colonne->addItem(QString::fromStdString(risposta.nomeColonna(c)), c);
    }
    if (m_colonne->count() > 0) m_colonne->setCurrentIndex(0);
    layout->addWidget(m_colonne);
    auto *riga = new QHBoxLayout;
    auto *calcola = new QPushButton("&Calcola somma", this);
    calcola->setObjectName("ButtonCalcola");
    calcola->setAutoDefault(false);
    auto *chiudi = new QPushButton("Ch&iudi", this);
    chiudi->setObjectName("ButtonChiudi");
    chiudi->setAutoDefault(false);
    riga->addWidget(calcola);
    riga->addWidget(chiudi);
    layout->addLayout(riga);
    connect(calcola, &QPushButton::clicked, this, [this] { CalcolaSommaClick(); });
    connect(chiudi, &QPushButton::clicked, this, [this] { reject(); });
}

double TSommaForm::CalcolaSommaClick() {
    // With no numeric column the combo is empty, and the click returns 0 with no message.
    if (m_colonne->currentIndex() < 0) return 0;
    // The item data, not the combo index, gives the column, because non-numeric columns are left
    // out of the combo.
    const int c = m_colonne->currentData().toInt();
    double totale = 0;
    // Values are read through NumeroValore, so empty cells add 0.
    for (int r = 0; r < m_risposta.numeroRighe(); ++r) totale += m_risposta.numero(r, c);
    // the sum of float amounts carries binary noise: the total is shown, and given, to the cent
    totale = Arrotonda(2, totale);
    ui::showMessage(formatNumber(totale, "%.2n"));
    return totale;
}

} // namespace bpx::query
