#include "data/ubicacion.h"

#include "data/error_datos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <fcntl.h>
#include <libpq-fe.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace Ubicacion {

QString ruta(const QString& directorio) {
    return directorio + QDir::separator() + QStringLiteral("talvirenca.cfg");
}

namespace {

// The location file, opened without waiting (a named pipe would wait for a writer) and kept only when it is a
// regular file of the user's that nobody else may change. The descriptor, or -1 with the reason, if any.
int abrir_confiable(const QString& directorio, std::optional<QString>* problema) {
    const QString nombre = ruta(directorio);
    const int fd = ::open(QFile::encodeName(nombre).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat estado {};
    const auto rechazar = [&](const QString& motivo) {
        ::close(fd);
        if (problema)
            *problema = QStringLiteral("el archivo de configuración %1 no se usa: %2")
                            .arg(QDir::toNativeSeparators(nombre), motivo);
        return -1;
    };
    if (::fstat(fd, &estado) != 0)
        return rechazar(QStringLiteral("no se puede leer."));
    if (!S_ISREG(estado.st_mode))
        return rechazar(QStringLiteral("no es un archivo normal."));
    if (estado.st_uid != ::geteuid())
        return rechazar(QStringLiteral("no es suyo, sino de otro usuario."));
    if (estado.st_mode & (S_IWGRP | S_IWOTH))
        return rechazar(QStringLiteral("otros usuarios pueden cambiarlo."));
    // Reads from now on wait for the disk as any file's do.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

std::optional<QString> leer(const QString& directorio) {
    const int fd = abrir_confiable(directorio, nullptr);
    if (fd < 0)
        return std::nullopt;
    QFile archivo;
    if (!archivo.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    const QByteArray contenido = archivo.read(64 * 1024);
    if (contenido.isEmpty())
        return std::nullopt;
    qsizetype fin = contenido.indexOf('\r');
    const qsizetype salto = contenido.indexOf('\n');
    if (fin < 0 || (salto >= 0 && salto < fin))
        fin = salto;
    return QString::fromUtf8(fin < 0 ? contenido : contenido.left(fin));
}

std::optional<QString> problema(const QString& directorio) {
    std::optional<QString> motivo;
    if (const int fd = abrir_confiable(directorio, &motivo); fd >= 0)
        ::close(fd);
    return motivo;
}

bool es_uri(const QString& base) {
    return base.startsWith(QLatin1String("postgresql://")) || base.startsWith(QLatin1String("postgres://"));
}

void guardar(const QString& directorio, const QString& base_datos) {
    // Written aside and renamed into place, so a failure never leaves a half-written file. A server's password is
    // kept in memory for the run only, never in the file.
    QSaveFile archivo(ruta(directorio));
    if (archivo.open(QIODevice::WriteOnly)) {
        archivo.write(sin_contrasena(base_datos).toUtf8() + "\r\n");
        // Only its owner may change it, whatever the user's umask: a file others may change is not trusted.
        if (archivo.commit() && QFile::setPermissions(ruta(directorio), QFile::ReadOwner | QFile::WriteOwner |
                                                                            QFile::ReadGroup | QFile::ReadOther))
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

namespace {

struct LiberarOpciones {
    void operator()(PQconninfoOption* o) const { PQconninfoFree(o); }
};
using Opciones = std::unique_ptr<PQconninfoOption, LiberarOpciones>;

// The URI's options as libpq reads it; null when it cannot.
Opciones opciones_de(const QString& uri) {
    char* error = nullptr;
    Opciones opciones(PQconninfoParse(uri.toUtf8().constData(), &error));
    PQfreemem(error);
    return opciones;
}

} // namespace

std::optional<DatosServidor> datos_servidor(const QString& uri) {
    const Opciones opciones = opciones_de(uri);
    if (!opciones)
        return std::nullopt;
    // What the URI leaves out, libpq takes from the environment or its own defaults, as the connection will.
    const Opciones defecto(PQconndefaults());
    const auto valor = [&](const char* clave) {
        for (const PQconninfoOption* o = opciones.get(); o->keyword; ++o)
            if (qstrcmp(o->keyword, clave) == 0 && o->val && *o->val)
                return QString::fromUtf8(o->val);
        for (const PQconninfoOption* o = defecto.get(); defecto && o->keyword; ++o)
            if (qstrcmp(o->keyword, clave) == 0 && o->val && *o->val)
                return QString::fromUtf8(o->val);
        return QString();
    };
    DatosServidor d;
    d.usuario = valor("user");
    d.base = valor("dbname");
    if (d.base.isEmpty())
        d.base = d.usuario;
    const QStringList equipos = valor("host").split(u',');
    const QStringList puertos = valor("port").split(u',');
    QStringList servidores;
    for (int i = 0; i < equipos.size(); ++i) {
        const QString equipo = equipos[i].isEmpty() ? QStringLiteral("de este equipo") : equipos[i];
        const QString puerto = puertos.value(i, puertos.size() == 1 ? puertos[0] : QString());
        servidores << (puerto.isEmpty() ? equipo : equipo + u':' + puerto);
    }
    d.servidor = servidores.join(QStringLiteral(", "));
    return d;
}

namespace {

// A URI libpq cannot read (the program will not connect with it either) is cut as text: the password of the user
// part and every parameter whose name, once decoded, is "password".
QString sin_contrasena_en_texto(const QString& base) {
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
    const qsizetype pregunta = uri.indexOf(u'?');
    if (pregunta < 0)
        return uri;
    QStringList quedan;
    for (const QString& parametro : uri.mid(pregunta + 1).split(u'&', Qt::SkipEmptyParts)) {
        const QString clave = QUrl::fromPercentEncoding(parametro.section(u'=', 0, 0).toUtf8());
        if (clave != QLatin1String("password"))
            quedan << parametro;
    }
    uri.truncate(pregunta);
    return quedan.isEmpty() ? uri : uri + u'?' + quedan.join(u'&');
}

QString codificado(const QString& texto) {
    return QString::fromLatin1(QUrl::toPercentEncoding(texto));
}

} // namespace

QString sin_contrasena(const QString& base) {
    if (!es_uri(base))
        return base;
    // Read as libpq reads it, however its names are written (percent-encoded ones too), and written again from
    // what was read, without the password.
    const Opciones opciones = opciones_de(base);
    if (!opciones)
        return sin_contrasena_en_texto(base);
    QString usuario, base_datos;
    QStringList equipos, puertos, parametros;
    bool con_usuario = false, con_base = false;
    for (const PQconninfoOption* o = opciones.get(); o->keyword; ++o) {
        if (!o->val)
            continue;
        const QByteArray clave(o->keyword);
        const QString valor = QString::fromUtf8(o->val);
        if (clave == "password")
            continue;
        if (clave == "user") {
            usuario = valor;
            con_usuario = true;
        } else if (clave == "dbname") {
            base_datos = valor;
            con_base = true;
        } else if (clave == "host") {
            equipos = valor.split(u',');
        } else if (clave == "port") {
            puertos = valor.split(u',');
        } else {
            parametros << QString::fromUtf8(clave) + u'=' + codificado(valor);
        }
    }
    QStringList servidores;
    const bool en_pares = !equipos.isEmpty() && (puertos.isEmpty() || puertos.size() == equipos.size());
    for (int i = 0; en_pares && i < equipos.size(); ++i) {
        // An IPv6 address goes in brackets; everything else percent-encoded, a socket folder's slashes too.
        QString equipo = equipos[i].contains(u':') ? u'[' + equipos[i] + u']' : codificado(equipos[i]);
        if (!puertos.isEmpty() && !puertos[i].isEmpty())
            equipo += u':' + codificado(puertos[i]);
        servidores << equipo;
    }
    if (!en_pares) {
        if (!equipos.isEmpty())
            parametros.prepend(QStringLiteral("host=") + codificado(equipos.join(u',')));
        if (!puertos.isEmpty())
            parametros.prepend(QStringLiteral("port=") + codificado(puertos.join(u',')));
    }
    QString uri = base.left(base.indexOf(QLatin1String("://")) + 3);
    if (con_usuario)
        uri += codificado(usuario) + u'@';
    uri += servidores.join(u',');
    if (con_base)
        uri += u'/' + codificado(base_datos);
    if (!parametros.isEmpty())
        uri += u'?' + parametros.join(u'&');
    return uri;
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
