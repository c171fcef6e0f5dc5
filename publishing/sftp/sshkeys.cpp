#include "publishing/sftp/sshkeys.h"

#include "publishing/sftp/fmpasswordquery.h"

#include "foundation/prompts.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace publishing {

namespace {

// --- Blowfish as bcrypt uses it ------------------------------------------------

constexpr int kStateWords = 18 + 4 * 256;

// Blowfish starts from the hexadecimal digits of pi's fraction. They are
// computed once (Machin's formula on big numbers, a few milliseconds)
// rather than carried as a table.
const std::array<quint32, kStateWords> &piWords()
{
    static const std::array<quint32, kStateWords> words = [] {
        std::array<quint32, kStateWords> w{};
        const int bits = kStateWords * 32;
        const int guard = 64;
        BN_CTX *ctx = BN_CTX_new();
        const auto arctanInverse = [&](BN_ULONG X) {
            BIGNUM *sum = BN_new(), *term = BN_new(), *t = BN_new();
            BN_zero(sum);
            BN_one(term);
            BN_lshift(term, term, bits + guard);
            BN_div_word(term, X);
            const BN_ULONG xx = X * X;
            for (BN_ULONG k = 0; !BN_is_zero(term); ++k) {
                BN_copy(t, term);
                BN_div_word(t, 2 * k + 1);
                if (k % 2 == 0)
                    BN_add(sum, sum, t);
                else
                    BN_sub(sum, sum, t);
                BN_div_word(term, xx);
            }
            BN_free(term);
            BN_free(t);
            return sum;
        };
        BIGNUM *a = arctanInverse(5), *b = arctanInverse(239);
        BN_mul_word(a, 16);
        BN_mul_word(b, 4);
        BIGNUM *pi = BN_new();
        BN_sub(pi, a, b);
        BN_mask_bits(pi, bits + guard); // drop the integer part 3
        BN_rshift(pi, pi, guard);
        std::vector<unsigned char> bytes(size_t(bits / 8));
        BN_bn2binpad(pi, bytes.data(), int(bytes.size()));
        for (int i = 0; i < kStateWords; ++i)
            w[size_t(i)] = (quint32(bytes[size_t(4 * i)]) << 24) |
                           (quint32(bytes[size_t(4 * i + 1)]) << 16) |
                           (quint32(bytes[size_t(4 * i + 2)]) << 8) | bytes[size_t(4 * i + 3)];
        BN_free(a);
        BN_free(b);
        BN_free(pi);
        BN_CTX_free(ctx);
        return w;
    }();
    return words;
}

struct TBlowfish {
    quint32 P[18];
    quint32 S[4][256];

    TBlowfish()
    {
        const auto &w = piWords();
        std::memcpy(P, w.data(), sizeof P);
        std::memcpy(S, w.data() + 18, sizeof S);
    }

    quint32 f(quint32 X) const
    {
        return ((S[0][X >> 24] + S[1][(X >> 16) & 0xff]) ^ S[2][(X >> 8) & 0xff]) + S[3][X & 0xff];
    }

    void encipher(quint32 &L, quint32 &R) const
    {
        quint32 l = L ^ P[0], r = R;
        for (int i = 1; i <= 16; i += 2) {
            r ^= f(l) ^ P[i];
            l ^= f(r) ^ P[i + 1];
        }
        r ^= P[17];
        L = r;
        R = l;
    }

    // The next 32 bits of Data, read cyclically from Pos.
    static quint32 streamWord(const unsigned char *Data, size_t Length, size_t &Pos)
    {
        quint32 word = 0;
        for (int i = 0; i < 4; ++i) {
            if (Pos >= Length)
                Pos = 0;
            word = (word << 8) | Data[Pos++];
        }
        return word;
    }

    void fill(const unsigned char *Data, size_t DataLength)
    {
        size_t j = 0;
        quint32 l = 0, r = 0;
        const auto next = [&] {
            if (Data) {
                l ^= streamWord(Data, DataLength, j);
                r ^= streamWord(Data, DataLength, j);
            }
            encipher(l, r);
        };
        for (int i = 0; i < 18; i += 2) {
            next();
            P[i] = l;
            P[i + 1] = r;
        }
        for (auto &box : S)
            for (int k = 0; k < 256; k += 2) {
                next();
                box[k] = l;
                box[k + 1] = r;
            }
    }

    void mixKey(const unsigned char *Key, size_t KeyLength)
    {
        size_t j = 0;
        for (quint32 &p : P)
            p ^= streamWord(Key, KeyLength, j);
    }

    // The expensive key schedule: key and salt.
    void expandState(const unsigned char *Salt, size_t SaltLength, const unsigned char *Key,
                     size_t KeyLength)
    {
        mixKey(Key, KeyLength);
        fill(Salt, SaltLength);
    }
    // The same without salt.
    void expand0State(const unsigned char *Key, size_t KeyLength)
    {
        mixKey(Key, KeyLength);
        fill(nullptr, 0);
    }
};

void bcryptHash(const unsigned char *Pass, const unsigned char *Salt, unsigned char *Out)
{
    static const char magic[] = "OxychromaticBlowfishSwatDynamite";
    TBlowfish state;
    state.expandState(Salt, 64, Pass, 64);
    for (int i = 0; i < 64; ++i) {
        state.expand0State(Salt, 64);
        state.expand0State(Pass, 64);
    }
    quint32 data[8];
    size_t j = 0;
    for (quint32 &d : data)
        d = TBlowfish::streamWord(reinterpret_cast<const unsigned char *>(magic), 32, j);
    for (int i = 0; i < 64; ++i)
        for (int b = 0; b < 8; b += 2)
            state.encipher(data[b], data[b + 1]);
    for (int i = 0; i < 8; ++i) {
        Out[4 * i + 3] = (data[i] >> 24) & 0xff;
        Out[4 * i + 2] = (data[i] >> 16) & 0xff;
        Out[4 * i + 1] = (data[i] >> 8) & 0xff;
        Out[4 * i + 0] = data[i] & 0xff;
    }
}

// --- OpenSSH's private key container -------------------------------------------

struct TReader {
    const QByteArray &Data;
    qsizetype Pos = 0;
    bool Ok = true;

    quint32 u32()
    {
        if (Pos + 4 > Data.size()) {
            Ok = false;
            return 0;
        }
        const auto *p = reinterpret_cast<const unsigned char *>(Data.constData() + Pos);
        Pos += 4;
        return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
    }
    QByteArray string()
    {
        const quint32 n = u32();
        if (!Ok || Pos + qsizetype(n) > Data.size()) {
            Ok = false;
            return {};
        }
        const QByteArray s = Data.mid(Pos, n);
        Pos += n;
        return s;
    }
};

struct TCipher {
    const char *Name;
    const EVP_CIPHER *(*Evp)();
    int KeyLength, IvLength;
};

const TCipher *cipherNamed(const QByteArray &Name)
{
    static const TCipher ciphers[] = {
        {"aes128-ctr", EVP_aes_128_ctr, 16, 16},
        {"aes192-ctr", EVP_aes_192_ctr, 24, 16},
        {"aes256-ctr", EVP_aes_256_ctr, 32, 16},
        {"aes128-cbc", EVP_aes_128_cbc, 16, 16},
        {"aes192-cbc", EVP_aes_192_cbc, 24, 16},
        {"aes256-cbc", EVP_aes_256_cbc, 32, 16},
        {"aes128-gcm@openssh.com", EVP_aes_128_gcm, 16, 12},
        {"aes256-gcm@openssh.com", EVP_aes_256_gcm, 32, 12},
        {"chacha20-poly1305@openssh.com", EVP_chacha20, 64, 0},
    };
    for (const TCipher &c : ciphers)
        if (Name == c.Name)
            return &c;
    return nullptr;
}

const QByteArray kOpenSshBegin = QByteArrayLiteral("-----BEGIN OPENSSH PRIVATE KEY-----");
const QByteArray kOpenSshEnd = QByteArrayLiteral("-----END OPENSSH PRIVATE KEY-----");

// The container's parts after the magic; empty cipher name on failure.
struct TOpenSshKey {
    QByteArray Cipher, Kdf, KdfOptions, Encrypted;
    bool Valid = false;
};

TOpenSshKey parseOpenSsh(const QByteArray &File)
{
    TOpenSshKey key;
    const qsizetype begin = File.indexOf(kOpenSshBegin);
    const qsizetype end = File.indexOf(kOpenSshEnd);
    if (begin < 0 || end < begin)
        return key;
    const QByteArray blob = QByteArray::fromBase64(
        File.mid(begin + kOpenSshBegin.size(), end - begin - kOpenSshBegin.size()).simplified());
    static const QByteArray magic("openssh-key-v1\0", 15);
    if (!blob.startsWith(magic))
        return key;
    TReader r{blob, magic.size()};
    key.Cipher = r.string();
    key.Kdf = r.string();
    key.KdfOptions = r.string();
    const quint32 count = r.u32();
    for (quint32 i = 0; i < count && r.Ok && i < 64; ++i)
        r.string();
    key.Encrypted = r.string();
    key.Valid = r.Ok && count > 0;
    return key;
}

TKeyOpenResult openOpenSsh(const TOpenSshKey &Key, const QString &PassPhrase)
{
    if (Key.Cipher == "none")
        return TKeyOpenResult::Opened;
    const TCipher *cipher = cipherNamed(Key.Cipher);
    if (!cipher || Key.Kdf != "bcrypt")
        return TKeyOpenResult::NotAKey;
    TReader opts{Key.KdfOptions};
    const QByteArray salt = opts.string();
    const quint32 rounds = opts.u32();
    if (!opts.Ok || rounds == 0 || Key.Encrypted.size() < 16)
        return TKeyOpenResult::NotAKey;
    if (PassPhrase.isEmpty())
        return TKeyOpenResult::WrongPassPhrase;
    std::vector<unsigned char> material(size_t(cipher->KeyLength + cipher->IvLength));
    if (!BcryptPbkdf(PassPhrase.toUtf8(), salt, rounds, material.data(), material.size()))
        return TKeyOpenResult::NotAKey;
    // The first two words of the private part are equal check numbers.
    unsigned char plain[32] = {};
    int n = 0;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    if (cipher->Evp == EVP_chacha20) {
        // OpenSSH's variant: the first 32 bytes key the payload, block
        // counter 1, sequence number 0.
        unsigned char iv[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EVP_DecryptInit_ex(ctx.get(), EVP_chacha20(), nullptr, material.data(), iv);
    } else {
        EVP_DecryptInit_ex(ctx.get(), cipher->Evp(), nullptr, material.data(),
                           material.data() + cipher->KeyLength);
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    }
    EVP_DecryptUpdate(ctx.get(), plain, &n,
                      reinterpret_cast<const unsigned char *>(Key.Encrypted.constData()), 16);
    if (n < 8)
        return TKeyOpenResult::NotAKey;
    return std::memcmp(plain, plain + 4, 4) == 0 ? TKeyOpenResult::Opened
                                                 : TKeyOpenResult::WrongPassPhrase;
}

int phraseCallback(char *Buffer, int Size, int, void *Phrase)
{
    const QByteArray &p = *static_cast<const QByteArray *>(Phrase);
    const int n = int(qMin<qsizetype>(p.size(), Size));
    std::memcpy(Buffer, p.constData(), size_t(n));
    return n;
}

bool pemEncrypted(const QByteArray &File)
{
    return File.contains("-----BEGIN ENCRYPTED PRIVATE KEY-----") ||
           (File.contains("PRIVATE KEY-----") && File.contains("Proc-Type: 4,ENCRYPTED"));
}

TKeyOpenResult openPem(const QByteArray &File, const QString &PassPhrase)
{
    if (!File.contains("PRIVATE KEY-----"))
        return TKeyOpenResult::NotAKey;
    const QByteArray phrase = PassPhrase.toUtf8();
    BIO *bio = BIO_new_mem_buf(File.constData(), int(File.size()));
    EVP_PKEY *key =
        PEM_read_bio_PrivateKey(bio, nullptr, &phraseCallback, const_cast<QByteArray *>(&phrase));
    BIO_free(bio);
    ERR_clear_error();
    if (key) {
        EVP_PKEY_free(key);
        return TKeyOpenResult::Opened;
    }
    return pemEncrypted(File) ? TKeyOpenResult::WrongPassPhrase : TKeyOpenResult::NotAKey;
}

QByteArray readKey(const QString &KeyFile)
{
    QFile f(KeyFile);
    if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024)
        return {};
    return f.readAll();
}

// --- the prompt and the cache ------------------------------------------------

TKeyPassPhrasePrompt &promptHook()
{
    static TKeyPassPhrasePrompt hook;
    return hook;
}

QHash<QString, QString> &cache()
{
    static QHash<QString, QString> phrases;
    return phrases;
}

bool askPhrase(QString &Phrase)
{
    if (promptHook())
        return promptHook()(Phrase);
    return TfrmPasswordQuery::Ask(Phrase);
}

} // namespace

bool BcryptPbkdf(const QByteArray &Password, const QByteArray &Salt, unsigned Rounds,
                 unsigned char *Key, size_t KeyLength)
{
    if (Rounds < 1 || KeyLength == 0 || KeyLength > 32 * 32 || Salt.isEmpty() ||
        Salt.size() > (1 << 20))
        return false;
    const size_t stride = (KeyLength + 31) / 32;
    size_t amount = (KeyLength + stride - 1) / stride;
    unsigned char sha2pass[64];
    SHA512(reinterpret_cast<const unsigned char *>(Password.constData()), size_t(Password.size()),
           sha2pass);
    QByteArray countSalt = Salt;
    countSalt.append(4, '\0');
    size_t remaining = KeyLength;
    for (quint32 count = 1; remaining > 0; ++count) {
        const qsizetype at = Salt.size();
        countSalt[at] = char((count >> 24) & 0xff);
        countSalt[at + 1] = char((count >> 16) & 0xff);
        countSalt[at + 2] = char((count >> 8) & 0xff);
        countSalt[at + 3] = char(count & 0xff);
        unsigned char sha2salt[64], tmp[32], out[32];
        SHA512(reinterpret_cast<const unsigned char *>(countSalt.constData()),
               size_t(countSalt.size()), sha2salt);
        bcryptHash(sha2pass, sha2salt, tmp);
        std::memcpy(out, tmp, sizeof out);
        for (unsigned r = 1; r < Rounds; ++r) {
            SHA512(tmp, sizeof tmp, sha2salt);
            bcryptHash(sha2pass, sha2salt, tmp);
            for (size_t i = 0; i < sizeof out; ++i)
                out[i] ^= tmp[i];
        }
        amount = qMin(amount, remaining);
        size_t i = 0;
        for (; i < amount; ++i) {
            const size_t dest = i * stride + (count - 1);
            if (dest >= KeyLength)
                break;
            Key[dest] = out[i];
        }
        remaining -= i;
    }
    return true;
}

quint32 BlowfishInitialWord(int Index)
{
    return piWords()[size_t(Index)];
}

TKeyOpenResult TryOpenPrivateKey(const QString &KeyFile, const QString &PassPhrase)
{
    const QByteArray file = readKey(KeyFile);
    if (file.isEmpty())
        return TKeyOpenResult::NotAKey;
    const TOpenSshKey key = parseOpenSsh(file);
    if (key.Valid)
        return openOpenSsh(key, PassPhrase);
    return openPem(file, PassPhrase);
}

bool IsKeyEncrypted(const QString &KeyFile)
{
    const QByteArray file = readKey(KeyFile);
    const TOpenSshKey key = parseOpenSsh(file);
    if (key.Valid)
        return key.Cipher != "none";
    return pemEncrypted(file);
}

QString ResolveKeyPassPhrase(const QString &KeyFile, const QString &PassPhrase)
{
    QString result = PassPhrase;
    if (KeyFile.isEmpty() || !QFileInfo::exists(KeyFile))
        return result;
    TKeyOpenResult last = TryOpenPrivateKey(KeyFile, PassPhrase);
    if (last != TKeyOpenResult::WrongPassPhrase)
        return result;
    const auto cached = cache().constFind(KeyFile);
    if (cached != cache().constEnd()) {
        result = cached.value();
        last = TryOpenPrivateKey(KeyFile, result);
    }
    while (last == TKeyOpenResult::WrongPassPhrase) {
        QString typed;
        if (!askPhrase(typed))
            break;
        last = TryOpenPrivateKey(KeyFile, typed);
        if (last == TKeyOpenResult::WrongPassPhrase) {
            foundation::ShowMessage(QStringLiteral("Invalid passphrase"),
                                    foundation::MessageKind::Warning);
            continue;
        }
        cache().insert(KeyFile, typed);
        result = typed;
    }
    return result;
}

QString CheckKeyFilePassPhrase(const QString &KeyFile, const QString &PassPhrase)
{
    QString phrase = PassPhrase;
    TKeyOpenResult last = TryOpenPrivateKey(KeyFile, phrase);
    if (last == TKeyOpenResult::WrongPassPhrase && !phrase.isEmpty()) {
        phrase.clear();
        last = TryOpenPrivateKey(KeyFile, phrase);
    }
    while (last == TKeyOpenResult::WrongPassPhrase) {
        QString typed;
        if (!askPhrase(typed))
            break;
        phrase = typed;
        if (typed.isEmpty())
            break;
        last = TryOpenPrivateKey(KeyFile, typed);
        if (last == TKeyOpenResult::WrongPassPhrase)
            foundation::ShowMessage(QStringLiteral("Invalid passphrase"),
                                    foundation::MessageKind::Warning);
    }
    return phrase;
}

TKeyPassPhrasePrompt SetKeyPassPhrasePrompt(TKeyPassPhrasePrompt Prompt)
{
    TKeyPassPhrasePrompt old = std::move(promptHook());
    promptHook() = std::move(Prompt);
    return old;
}

void ClearKeyPassPhraseCache()
{
    cache().clear();
}

} // namespace publishing
