// A user name and password, and the protection space (scheme, host, port,
// realm and authentication method) a server asks them for. Credentials live
// in memory only: whatever persistence is asked for, nothing is stored.
#pragma once

#include <string>
#include <utility>

enum NSURLCredentialPersistence {
    NSURLCredentialPersistenceNone = 0,
    NSURLCredentialPersistenceForSession = 1,
    NSURLCredentialPersistencePermanent = 2,
};

// The authentication methods of a protection space.
inline constexpr const char* NSURLAuthenticationMethodHTTPBasic =
    "NSURLAuthenticationMethodHTTPBasic";
inline constexpr const char* NSURLAuthenticationMethodHTTPDigest =
    "NSURLAuthenticationMethodHTTPDigest";

class NSURLCredential {
public:
    NSURLCredential(std::string user, std::string password, NSURLCredentialPersistence persistence)
        : mUser(std::move(user))
        , mPassword(std::move(password))
        , mPersistence(persistence) {}

    const std::string& user() const { return mUser; }
    const std::string& password() const { return mPassword; }
    NSURLCredentialPersistence persistence() const { return mPersistence; }

private:
    std::string mUser;
    std::string mPassword;
    NSURLCredentialPersistence mPersistence;
};

class NSURLProtectionSpace {
public:
    NSURLProtectionSpace(std::string protocol, std::string host, int port, std::string realm,
                         std::string authenticationMethod)
        : mProtocol(std::move(protocol))
        , mHost(std::move(host))
        , mPort(port)
        , mRealm(std::move(realm))
        , mAuthenticationMethod(std::move(authenticationMethod)) {}

    // "http" or "https".
    const std::string& protocol() const { return mProtocol; }
    // Lower case, without brackets for an IPv6 address.
    const std::string& host() const { return mHost; }
    int port() const { return mPort; }
    const std::string& realm() const { return mRealm; }
    const std::string& authenticationMethod() const { return mAuthenticationMethod; }
    bool receivesCredentialSecurely() const { return mProtocol == "https"; }

private:
    std::string mProtocol;
    std::string mHost;
    int mPort;
    std::string mRealm;
    std::string mAuthenticationMethod;
};
