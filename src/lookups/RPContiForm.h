// The lookup of sub-accounts of the chart of accounts. Beyond the shared window: the code search asks
// through the one-field dialog and normalises what is typed, both key searches restrict the chart to
// sub-accounts, and the account's nature is shown in words a moment after the record settles.
#pragma once
#include "lookups/RicercaBaseForm.h"

#include <memory>

class QLineEdit;
class QTimer;

namespace bpx {

class TRPContiForm : public TRicercaBaseForm {
    Q_OBJECT
public:
    static constexpr int kRitardoNaturaMs = 400;

    TRPContiForm(QWidget *owner, TDataModuleBrinaPX &dataModule);
    ~TRPContiForm() override;

    // Looks the nature up in NATCONT.DB and shows its description beside "Natura:".
    void TimerNaturaTimer();
    std::string DescrizioneNatura() const;
    bool timerNaturaAttivo() const;

protected:
    std::optional<std::string> ChiediValore(const RicercaPerChiave &ricerca, const std::string &proposta) override;
    void RecordCambiato() override;

private:
    std::unique_ptr<tables::Table> m_tabNatCont;
    QLineEdit *m_dbEditNatura = nullptr;     // hidden, follows the record's Natura
    QLabel *m_labelDescrizioneNatura = nullptr;
    QTimer *m_timerNatura = nullptr;
};

} // namespace bpx
