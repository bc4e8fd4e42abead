// The new-row dialogs of the agents' list (TNew1Form) and of the withholding statements (TNew2Form):
// the fields a user types a row with, handed back as typed, "OK" and "Cancel".
#pragma once
#include "agents/ElencoRappresentanti.h"
#include "agents/SituazioneRitenute.h"

#include <QDialog>

#include <string>

class QLineEdit;

namespace bpx {

class TNew1Form : public QDialog {
    Q_OBJECT
public:
    TNew1Form(QWidget *owner, const std::string &ditta);
    RigaRappresentante Riga() const;
    int exec() override;   // 1 "OK", 2 "Cancel" or closed

private:
    QLineEdit *m_fornitore, *m_imponibile, *m_ritenuta, *m_tributo;
};

class TNew2Form : public QDialog {
    Q_OBJECT
public:
    TNew2Form(QWidget *owner, const std::string &ditta);
    RigaSituazione Riga() const;
    int exec() override;   // 1 "OK", 2 "Cancel" or closed

private:
    QLineEdit *campo(const char *nome) const;
};

} // namespace bpx
