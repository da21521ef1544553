/*
 * Keeps one host record for the program, empty until install() replaces it; current() hands out a
 * reference to it.
 */
#include "commerce/views/membership/MembershipPageHost.h"

namespace {

MembershipPageHost& installed()
{
    static MembershipPageHost host;
    return host;
}

}

void MembershipPageHost::install(MembershipPageHost host)
{
    installed() = std::move(host);
}

const MembershipPageHost& MembershipPageHost::current()
{
    return installed();
}
