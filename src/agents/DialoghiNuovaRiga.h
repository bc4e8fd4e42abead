// The new-row dialogs of the agents' list (TNew1Form) and of the withholding statements (TNew2Form):
// the fields a user types a row with, handed back as typed, "OK" and "Cancel".
#pragma once
#include "agents/ElencoRappresentanti.h"
#include "agents/SituazioneRitenute.h"

#include <QDialog>

#include <string>

class QFormLayout;
class QLineEdit;

namespace bpx {

// What both dialogs share: the caption, the fields' form over "OK" and "Cancel", the modal result.
class DialogoNuovaRiga : public QDialog {
    Q_OBJECT
public:
    int exec() override;   // 1 "OK", 2 "Cancel" or closed

protected:
    DialogoNuovaRiga(QWidget *owner, const char *nome, const std::string &ditta);
    void completa(QFormLayout *campi);
};

class TNew1Form : public DialogoNuovaRiga {
    Q_OBJECT
public:
    TNew1Form(QWidget *owner, const std::string &ditta);
    RigaRappresentante Riga() const;

private:
    QLineEdit *m_fornitore, *m_imponibile, *m_ritenuta, *m_tributo;
};

class TNew2Form : public DialogoNuovaRiga {
    Q_OBJECT
public:
    TNew2Form(QWidget *owner, const std::string &ditta);
    RigaSituazione Riga() const;

private:
    QLineEdit *campo(const char *nome) const;
};

} // namespace bpx
