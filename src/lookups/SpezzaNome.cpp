// Name wrap over two lines. Lines are built one character at a time, looking ahead only at a space,
// so a name typed with its own line break keeps it.
#include "lookups/SpezzaNome.h"

#include <QString>

namespace bpx {

namespace {

bool fineParola(QChar c) { return c == QChar(' ') || c == QChar('\r') || c == QChar('\n'); }

QString prossimaRiga(const QString &t, int &pos, int larghezza) {
    QString riga;
    while (pos < t.size()) {
        const QChar c = t[pos];
        if (c == QChar('\r') || c == QChar('\n')) {
            ++pos;
            if (c == QChar('\r') && pos < t.size() && t[pos] == QChar('\n')) ++pos;
            break;
        }
        if (c == QChar(' ')) {
            int fine = pos + 1;
            while (fine < t.size() && !fineParola(t[fine])) ++fine;
            const int parola = fine - pos - 1;
            ++pos;
            if (riga.size() + parola < larghezza) {
                riga += c;
                if (riga.size() >= larghezza) break;
                continue;
            }
            break;
        }
        riga += c;
        ++pos;
        if (riga.size() >= larghezza) break;
    }
    return riga;
}

} // namespace

std::pair<std::string, std::string> SpezzaNome(const std::string &testo, int larghezza) {
    const QString t = QString::fromStdString(testo);
    int pos = 0;
    QString prima = prossimaRiga(t, pos, larghezza);
    QString seconda = prossimaRiga(t, pos, larghezza);
    return {prima.toStdString(), seconda.toStdString()};
}

} // namespace bpx
