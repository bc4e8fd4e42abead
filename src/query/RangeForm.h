// The range dialog (F6): a lower and an upper bound for a field's condition. Plain bounds must not be
// in the wrong order compared as texts; date bounds must be dates, and are written "dd/MM/yyyy".
#pragma once
#include "query/DialoghiQuery.h"
#include <QDialog>

#include <string>

class QLineEdit;

namespace bpx::query {

class TRangeForm : public DialogoQuery {
public:
    static constexpr const char *kRangeErrato = "Impostare correttamente i valori del range";

    // data: the bounds are dates ("Data"); otherwise plain values ("Valore").
    TRangeForm(QWidget *parent, const std::string &ditta, bool data);
    // exec(): 1 OK with valid bounds, 2 otherwise
    bool OKClick();
    std::string da() const;
    std::string a() const;

private:
    void Riformatta(QLineEdit *edit);
    bool m_data;
    QLineEdit *m_edit1, *m_edit2;
};

// The condition of a range on field N: "(N>='a')AND(N<='b')" (numbers without quotes), either half
// alone when only one bound is given; empty when neither is.
std::string TestoRange(const std::string &campo, const std::string &da, const std::string &a, bool numerico);

} // namespace bpx::query
