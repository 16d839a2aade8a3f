#include "pont.hpp"

#include <nlohmann/json.hpp>

#include <exception>
#include <utility>

namespace tavolin {

using json = nlohmann::json;

namespace {

// Strings that cannot be encoded as UTF-8 (a host error text, say) are mended
// rather than thrown on: a reply must always reach the page.
std::string jsonTexte(const std::string& texte) {
    return json(texte).dump(-1, ' ', false, json::error_handler_t::replace);
}

Pont::Reponse reponse(const std::string& id, const char* issue, const std::string& valeur) {
    return {Pont::Reponse::Genre::Script,
            "window._rpc[" + id + "]." + issue + "(" + valeur + "); window._rpc[" + id + "] = undefined"};
}

// Texts longer than this cross the bridge as they are, not inside JSON or a script.
constexpr std::size_t TEXTE_LONG = 4096;

// Handed to the page as a string value: a NUL would end a platform's C string.
bool texteRemettable(std::string_view t) { return t.find('\0') == std::string_view::npos && utf8Valide(t); }

} // namespace

bool utf8Valide(std::string_view t) {
    const auto* o = reinterpret_cast<const unsigned char*>(t.data());
    const auto* fin = o + t.size();
    while (o < fin) {
        const unsigned char c = *o;
        if (c < 0x80) {
            ++o;
            continue;
        }
        int suite;
        unsigned char bas = 0x80, haut = 0xBF; // the second byte's range
        if (c >= 0xC2 && c <= 0xDF) {
            suite = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            suite = 2;
            if (c == 0xE0)
                bas = 0xA0; // no overlong form
            else if (c == 0xED)
                haut = 0x9F; // no surrogate
        } else if (c >= 0xF0 && c <= 0xF4) {
            suite = 3;
            if (c == 0xF0)
                bas = 0x90; // no overlong form
            else if (c == 0xF4)
                haut = 0x8F; // nothing past U+10FFFF
        } else {
            return false; // a lone continuation byte, C0, C1, F5 and above
        }
        if (fin - o <= suite || o[1] < bas || o[1] > haut) return false;
        for (int i = 2; i <= suite; ++i)
            if (o[i] < 0x80 || o[i] > 0xBF) return false;
        o += suite + 1;
    }
    return true;
}

void Pont::lier(const std::string& nom, FonctionTexte fonction) {
    lier(nom, 1, [fonction = std::move(fonction)](const json& arguments) {
        // null passes the empty text; any other type throws the decoder's own message.
        const json& brut = arguments[0];
        fonction(brut.is_null() ? std::string() : brut.get<std::string>());
        return json();
    });
}

void Pont::lier(const std::string& nom, std::size_t parametres, FonctionJson fonction) {
    std::lock_guard<std::mutex> garde(verrou);
    table[nom] = Liaison{parametres, std::move(fonction)};
}

std::optional<Pont::Reponse> Pont::traiter(std::string_view message) {
    // The envelope holds no line break; a long text argument may follow it as it is.
    const std::size_t coupure = message.find('\n');
    json appel = json::parse(message.substr(0, coupure), nullptr, false);
    if (appel.is_discarded() || !appel.is_object()) return std::nullopt;
    auto id = appel.find("id");
    auto methode = appel.find("method");
    auto params = appel.find("params");
    if (id == appel.end() || !id->is_number_integer() || methode == appel.end() || !methode->is_string() ||
        params == appel.end() || !params->is_array())
        return std::nullopt;
    auto suite = appel.find("suite");
    if ((suite != appel.end()) != (coupure != std::string_view::npos)) return std::nullopt;
    if (suite != appel.end()) {
        if (!suite->is_number_unsigned() || suite->get<std::size_t>() >= params->size() ||
            !(*params)[suite->get<std::size_t>()].is_null())
            return std::nullopt;
        (*params)[suite->get<std::size_t>()] = std::string(message.substr(coupure + 1));
    }
    // Integers only, so the id written back into the reply script is plain digits.
    const std::string numero = id->dump();

    Liaison liaison;
    {
        std::lock_guard<std::mutex> garde(verrou);
        auto trouvee = table.find(methode->get<std::string>());
        if (trouvee == table.end()) return reponse(numero, "resolve", "null");
        liaison = trouvee->second;
    }

    if (params->size() != liaison.parametres)
        return reponse(numero, "reject", jsonTexte("function arguments mismatch"));
    std::string resultat;
    try {
        json valeur = liaison.fonction(*params);
        if (valeur.is_string()) {
            auto& texte = valeur.get_ref<std::string&>();
            if (texte.size() > TEXTE_LONG && texteRemettable(texte))
                return Reponse{Reponse::Genre::Texte, numero + "\n" + texte};
        }
        resultat = valeur.dump(-1, ' ', false, json::error_handler_t::strict);
    } catch (const std::exception& e) {
        return reponse(numero, "reject", jsonTexte(e.what()));
    }
    return reponse(numero, "resolve", resultat);
}

void Pont::enfiler(std::function<void()> tache) {
    std::lock_guard<std::mutex> garde(verrou);
    file.push_back(std::move(tache));
}

std::vector<std::function<void()>> Pont::prendre() {
    std::lock_guard<std::mutex> garde(verrou);
    return std::exchange(file, {});
}

std::string Pont::stub(const std::string& nom) {
    return "(function() { var name = " + jsonTexte(nom) + "; var texteLong = " + std::to_string(TEXTE_LONG) +
           ";" +
           R"js(
  var rpc = window._rpc || (window._rpc = { nextSeq: 1 });
  // A long text result comes as a value: the call's id, a line break, the text.
  if (window.external && !window.external.recevoir) {
    window.external.recevoir = function(message) {
      var coupure = message.indexOf('\n');
      var seq = Number(message.slice(0, coupure));
      var attente = rpc[seq];
      if (coupure < 1 || !attente) return;
      rpc[seq] = undefined;
      attente.resolve(message.slice(coupure + 1));
    };
  }
  window[name] = function() {
    var seq = rpc.nextSeq++;
    var promesse = new Promise(function(resolve, reject) {
      rpc[seq] = { resolve: resolve, reject: reject };
    });
    var appel = { id: seq, method: name, params: Array.prototype.slice.call(arguments) };
    // A long text (a whole record) follows the envelope as it is: escaping it
    // into the envelope would cost more than everything else the call does.
    var suite = null;
    for (var i = 0; i < appel.params.length; i++) {
      if (typeof appel.params[i] === 'string' && appel.params[i].length > texteLong) {
        suite = appel.params[i];
        appel.params[i] = null;
        appel.suite = i;
        break;
      }
    }
    var enveloppe = JSON.stringify(appel);
    window.external.invoke(suite === null ? enveloppe : enveloppe + '\n' + suite);
    return promesse;
  };
})())js";
}

// Runs before the page's own scripts, so its capture listener sees every click
// first, script-made clicks included.
const std::string_view SCRIPT_INTERCEPTION = R"js(
(function() {
  document.addEventListener('click', function(evenement) {
    var cible = evenement.target;
    var lien = cible && typeof cible.closest === 'function' ? cible.closest('a[href]') : null;
    if (!lien || lien.hasAttribute('download')) return;
    var adresse;
    try {
      adresse = new URL(lien.href, document.URL);
    } catch (erreur) {
      return;
    }
    if (adresse.origin === location.origin || adresse.protocol === 'blob:' ||
        adresse.protocol === 'javascript:') return;
    evenement.preventDefault();
    window.elvOuvrir(adresse.href);
  }, true);
  window.open = function(adresse) {
    if (adresse) window.elvOuvrir(new URL(adresse, document.URL).href);
    return null;
  };
})();
)js";

} // namespace tavolin
