#include "data/ubicacion.h"

#include "data/error_datos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace Ubicacion {

QString ruta(const QString& directorio) {
    return directorio + QDir::separator() + QStringLiteral("talvirenca.cfg");
}

std::optional<QString> leer(const QString& directorio) {
    QFile archivo(ruta(directorio));
    if (!archivo.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray contenido = archivo.read(64 * 1024);
    if (contenido.isEmpty())
        return std::nullopt;
    qsizetype fin = contenido.indexOf('\r');
    const qsizetype salto = contenido.indexOf('\n');
    if (fin < 0 || (salto >= 0 && salto < fin))
        fin = salto;
    return QString::fromUtf8(fin < 0 ? contenido : contenido.left(fin));
}

bool es_uri(const QString& base) {
    return base.startsWith(QLatin1String("postgresql://")) || base.startsWith(QLatin1String("postgres://"));
}

QString sin_contrasena(const QString& base) {
    if (!es_uri(base))
        return base;
    QString uri = base;
    // "scheme://user:password@hosts": everything from the first colon of the user part to the "@".
    const qsizetype inicio = uri.indexOf(QLatin1String("://")) + 3;
    qsizetype fin = uri.size();
    for (const QChar c : {u'/', u'?', u'#'})
        if (const qsizetype i = uri.indexOf(c, inicio); i >= 0 && i < fin)
            fin = i;
    if (const qsizetype arroba = uri.lastIndexOf(u'@', fin - 1); arroba >= inicio) {
        if (const qsizetype dos_puntos = uri.indexOf(u':', inicio); dos_puntos >= 0 && dos_puntos < arroba)
            uri.remove(dos_puntos, arroba - dos_puntos);
    }
    // A "password=" parameter, wherever it stands among the others.
    static const QRegularExpression parametro(QStringLiteral("([?&])password=[^&#]*(&?)"));
    uri.replace(parametro, QStringLiteral("\\1"));
    if (uri.endsWith(u'?') || uri.endsWith(u'&'))
        uri.chop(1);
    return uri;
}

void guardar(const QString& directorio, const QString& base_datos) {
    // Written aside and renamed into place, so a failure never leaves a half-written file. A server's password is
    // kept in memory for the run only, never in the file.
    QSaveFile archivo(ruta(directorio));
    if (archivo.open(QIODevice::WriteOnly)) {
        archivo.write(sin_contrasena(base_datos).toUtf8() + "\r\n");
        if (archivo.commit())
            return;
    }
    throw ErrorDatos(QStringLiteral("no se puede guardar el archivo de configuración %1: %2.")
                         .arg(QDir::toNativeSeparators(ruta(directorio)), archivo.errorString()));
}

std::optional<QString> problema_ruta(const QString& ruta) {
    if (ruta.contains(QChar(u'\0')))
        return QStringLiteral("el nombre contiene un carácter nulo, que ningún nombre de archivo puede llevar.");
    if (ruta.contains(u'\r') || ruta.contains(u'\n'))
        return QStringLiteral(
            "el nombre contiene un salto de línea, que el archivo de configuración no puede guardar.");
    return std::nullopt;
}

QString ruta_visible(const QString& ruta) {
    QString visible = ruta;
    visible.replace(QChar(u'\0'), QStringLiteral("\\0")).replace(u'\r', QStringLiteral("\\r"));
    return visible.replace(u'\n', QStringLiteral("\\n"));
}

QString nombre_junto_al_inventario(const QString& base, const QString& terminacion) {
    if (base.isEmpty())
        return QDir::home().filePath(QStringLiteral("inventario") + terminacion);
    if (es_uri(base)) {
        const QString nombre = QUrl(base).path().section(u'/', -1);
        return QDir::home().filePath((nombre.isEmpty() ? QStringLiteral("inventario") : nombre) + terminacion);
    }
    const QFileInfo info(base);
    return info.dir().filePath(info.completeBaseName() + terminacion);
}

} // namespace Ubicacion
