/*
 * Checks with OpenSSL whether a server's chain ends at one of a given list of authorities.
 * `isIssuedBy` converts both lists to OpenSSL stacks, sets the server purpose and the name to
 * expect, and then verifies. The system's own authorities play no part, and a list that cannot be
 * parsed answers false.
 */
#include "ui/web/engine/CertificateCheck.h"

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

struct FreeCertificates {
    void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
};
using Certificates = std::unique_ptr<STACK_OF(X509), FreeCertificates>;

Certificates parse(const QList<QSslCertificate>& certificates)
{
    Certificates stack(sk_X509_new_null());
    for (const QSslCertificate& certificate : certificates) {
        const QByteArray der = certificate.toDer();
        const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
        // `d2i_X509` moves `bytes` past what it read, so it gets a pointer of its own; one bad
        // certificate voids the whole list.
        X509* parsed = d2i_X509(nullptr, &bytes, der.size());
        if (!parsed)
            return nullptr;
        sk_X509_push(stack.get(), parsed);
    }
    return stack;
}

bool expectServer(X509_STORE_CTX* context, const QByteArray& host)
{
    X509_VERIFY_PARAM* rules = X509_STORE_CTX_get0_param(context);
    // A numeric IP address is compared with the certificate's IP entries; any other name fails
    // that parse and is set as a host name.
    return X509_STORE_CTX_set_purpose(context, X509_PURPOSE_SSL_SERVER) == 1
           && (X509_VERIFY_PARAM_set1_ip_asc(rules, host.constData()) == 1
               || X509_VERIFY_PARAM_set1_host(rules, host.constData(), host.size()) == 1);
}

}

bool isIssuedBy(const QList<QSslCertificate>& authorities, const QList<QSslCertificate>& chain,
                const QString& host)
{
    if (authorities.isEmpty() || chain.isEmpty() || host.isEmpty())
        return false;
    const Certificates trusted = parse(authorities);
    const Certificates offered = parse(chain);
    const std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(
        X509_STORE_CTX_new(), X509_STORE_CTX_free);
    if (!trusted || !offered || !context
        || X509_STORE_CTX_init(context.get(), nullptr, sk_X509_value(offered.get(), 0),
                               offered.get())
               != 1)
        return false;
    // The context borrows both stacks, so they are declared before it and outlive it.
    X509_STORE_CTX_set0_trusted_stack(context.get(), trusted.get());
    return expectServer(context.get(), host.toUtf8()) && X509_verify_cert(context.get()) == 1;
}
