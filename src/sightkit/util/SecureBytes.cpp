#include "sightkit/util/SecureBytes.h"

#include <openssl/crypto.h>

namespace grsdk {

void secureWipe(void* data, std::size_t size)
{
    if (data && size != 0)
        OPENSSL_cleanse(data, size);
}

}
