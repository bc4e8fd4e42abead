// Copies the layouts carried as resources into the installation (see ReportDemo.h).
#include "host/demo/ReportDemo.h"

#include "common/Errors.h"
#include "common/Paths.h"

#include <QDir>
#include <QFile>

namespace bpx::demo {

// Every entry under the resource folder is copied, so a layout added there is written too.
std::vector<std::string> CreaReport(const std::string &cartella) {
    makeDirectories(cartella);
    std::vector<std::string> scritti;
    const QDir risorse(QStringLiteral(":/demo/Report"));
    const QStringList nomi = risorse.entryList(QDir::Files, QDir::Name);
    // No layouts in the resources is an error, so an empty return always means every layout was
    // already in cartella.
    if (nomi.isEmpty()) throw Error("Il programma non contiene i report dell'installazione dimostrativa");
    for (const QString &nome : nomi) {
        const std::string percorso = joinPath(cartella, nome.toStdString());
        // A file already present is neither overwritten nor listed among the names returned.
        if (fileExists(percorso)) continue;
        QFile origine(risorse.filePath(nome));
        QFile destinazione(QString::fromStdString(percorso));
        // A failed open, write or flush throws; the layouts copied before it stay written.
        if (!origine.open(QIODevice::ReadOnly) || !destinazione.open(QIODevice::WriteOnly) ||
            destinazione.write(origine.readAll()) < 0 || !destinazione.flush())
            throw Error("Impossibile scrivere il report " + percorso);
        scritti.push_back(nome.toStdString());
    }
    return scritti;
}

} // namespace bpx::demo
