/*
 * Gives the text of a message in one of the ten table languages, swapping in a Windows wording for
 * the few messages whose table entry speaks of Linux. text() checks the id and the language first.
 * On Windows it then looks the id up in kWindowsForms, and a hit returns that entry's string for
 * the language. Every other case reads TextTable at id plus language index. The Windows forms hold
 * one string per language in the table's column order, so the same language index serves both
 * sources.
 */
#include "core/i18n/text_table.h"

#include <algorithm>

namespace kavlo {
namespace {

// Messages whose table entry names a path, a file or a step of Linux, and what Windows users are
// told instead, in the table's column order.
struct WindowsForm {
    // A message id as in text_table.h, a multiple of ten. text() finds an entry by comparing the
    // requested id with this field and stops at the first match, so a second entry with the same
    // id would never be returned.
    int id;
    // One string per language, indexed like the columns of TextTable, so index kEnglish (1) holds
    // the English wording. Every slot of the three entries below is filled, so no language falls
    // back to the Linux wording for these messages.
    std::array<const char*, kLanguageCount> texts;
};

// Only these three messages have a Windows wording. The entries need not be in id order, since
// text() searches the whole array. Any id not listed reads its Linux entry on every system.
constexpr WindowsForm kWindowsForms[] = {
    {kMessageNoAccess,
     {
         "Найдено устройство KAVLO RX 4, но программе не удалось его открыть. Закройте другие программы, "
         "которые могут использовать устройство, затем отключите устройство и подключите его снова; если "
         "это не поможет, попросите администратора компьютера дать доступ к USB-устройствам.",
         "A KAVLO RX 4 unit was found, but the program may not open it. Close other programs that may use "
         "the unit, then unplug the unit and plug it in again; if that does not help, ask this computer's "
         "administrator for access to USB devices.",
         "已找到KAVLO RX 4设备，但程序无法打开它。请关闭可能正在使用该设备的其他程序，然后拔下设备并重新插入；"
         "如果仍然无法打开，请向本计算机的管理员申请USB设备的访问权限。",
         "Знайдено пристрій KAVLO RX 4, але програмі не вдалося його відкрити. Закрийте інші програми, які "
         "можуть використовувати пристрій, потім відключіть пристрій і підключіть його знову; якщо це не "
         "допоможе, попросіть адміністратора комп'ютера надати доступ до USB-пристроїв.",
         "Ein KAVLO RX 4 wurde gefunden, aber das Programm kann es nicht öffnen. Schließen Sie andere "
         "Programme, die das Gerät verwenden könnten, ziehen Sie dann das Gerät ab und stecken Sie es wieder "
         "ein; hilft das nicht, bitten Sie den Administrator des Computers um Zugriff auf USB-Geräte.",
         "Der blev fundet en KAVLO RX 4-enhed, men programmet kan ikke åbne den. Luk andre programmer, der "
         "kan bruge enheden, og tag derefter enheden ud og sæt den i igen; hjælper det ikke, så bed "
         "computerens administrator om adgang til USB-enheder.",
         "Znaleziono urządzenie KAVLO RX 4, ale program nie może go otworzyć. Zamknij inne programy, które "
         "mogą korzystać z urządzenia, a następnie odłącz urządzenie i podłącz je ponownie; jeśli to nie "
         "pomoże, poproś administratora komputera o dostęp do urządzeń USB.",
         "En KAVLO RX 4-enhet ble funnet, men programmet kan ikke åpne den. Lukk andre programmer som kan "
         "bruke enheten, og koble deretter enheten fra og til igjen; hjelper ikke det, be datamaskinens "
         "administrator om tilgang til USB-enheter.",
         "En KAVLO RX 4-enhet hittades, men programmet kan inte öppna den. Stäng andra program som kan "
         "använda enheten och koppla sedan ur enheten och anslut den igen; hjälper inte det, be datorns "
         "administratör om åtkomst till USB-enheter.",
         "KAVLO RX 4 -laite löytyi, mutta ohjelma ei voi avata sitä. Sulje muut ohjelmat, jotka saattavat "
         "käyttää laitetta, irrota sitten laite ja kytke se uudelleen; jos se ei auta, pyydä tietokoneen "
         "ylläpitäjältä pääsy USB-laitteisiin.",
     }},
    {kMessageNoMarkPlace,
     {
         "Программе не удалось отметить, что она запущена, поэтому она не сможет помешать запуску второй "
         "копии. Выйдите из Windows и войдите снова; до тех пор запускайте только одну копию.",
         "The program could not note that it is running, so it cannot keep a second copy from starting. "
         "Sign out of Windows and in again; until then, start only one copy.",
         "程序无法记录它正在运行，因此无法阻止第二个实例启动。请注销Windows后重新登录；在此之前，请只运行一个实例。",
         "Програмі не вдалося позначити, що її запущено, тому вона не зможе завадити запуску другої копії. "
         "Вийдіть із Windows і увійдіть знову; доти запускайте лише одну копію.",
         "Das Programm konnte nicht vermerken, dass es läuft, und kann deshalb nicht verhindern, dass eine "
         "zweite Instanz startet. Melden Sie sich von Windows ab und wieder an; starten Sie bis dahin nur "
         "eine Instanz.",
         "Programmet kunne ikke notere, at det kører, og kan derfor ikke forhindre, at endnu en kopi bliver "
         "startet. Log af Windows, og log på igen; indtil da skal du kun starte én kopi.",
         "Program nie mógł zaznaczyć, że działa, dlatego nie może zapobiec uruchomieniu drugiej kopii. "
         "Wyloguj się z systemu Windows i zaloguj ponownie; do tego czasu uruchamiaj tylko jedną kopię.",
         "Programmet kunne ikke notere at det kjører, og kan derfor ikke hindre at enda en kopi blir "
         "startet. Logg av Windows og på igjen; inntil da bør du bare starte én kopi.",
         "Programmet kunde inte notera att det körs och kan därför inte hindra att en andra kopia startas. "
         "Logga ut från Windows och logga in igen; starta bara en kopia tills vidare.",
         "Ohjelma ei voinut merkitä olevansa käynnissä, joten se ei voi estää toisen kopion käynnistymistä. "
         "Kirjaudu ulos Windowsista ja takaisin sisään; käynnistä siihen asti vain yksi kopio.",
     }},
    {kMessageUnitInUse,
     {
         "Устройство занято другой программой (другого пользователя или запущенной от имени "
         "администратора). Закройте её и повторите попытку.",
         "The unit is in use by another program (another user's, or one started as administrator). "
         "Close it, then try again.",
         "该设备正被另一个程序使用（其他用户的程序，或以管理员身份启动的程序）。请关闭该程序后重试。",
         "Пристрій зайнятий іншою програмою (іншого користувача або запущеною від імені адміністратора). "
         "Закрийте її та спробуйте ще раз.",
         "Das Gerät wird von einem anderen Programm verwendet (eines anderen Benutzers oder als "
         "Administrator gestartet). Schließen Sie es und versuchen Sie es erneut.",
         "Enheden bruges af et andet program (en anden brugers eller et startet som administrator). Luk "
         "det, og prøv igen.",
         "Urządzenie jest używane przez inny program (innego użytkownika lub uruchomiony jako "
         "administrator). Zamknij go i spróbuj ponownie.",
         "Enheten brukes av et annet program (en annen brukers, eller et startet som administrator). Lukk "
         "det og prøv igjen.",
         "Enheten används av ett annat program (en annan användares, eller ett som startats som "
         "administratör). Stäng det och försök igen.",
         "Laite on toisen ohjelman käytössä (toisen käyttäjän tai järjestelmänvalvojana käynnistetyn). "
         "Sulje se ja yritä uudelleen.",
     }},
};

} // namespace

// The table keeps each message as a block of kLanguageCount entries starting at its id. Ids
// therefore run in steps of ten, and the language picks the entry inside the block.
std::string_view text(int id, int languageIndex, System system)
{
    // Rejects anything that is not the first entry of a block: a negative id, an id between blocks
    // such as 655, an id at or past kTextCount (970), or a language outside 0..9. Each of these
    // gives an empty view instead of another message's entry.
    if (id < 0 || id % 10 != 0 || id >= kTextCount || languageIndex < 0 || languageIndex >= kLanguageCount)
        return {};
    // The Windows lookup runs only for System::Windows. The default argument kThisSystem picks it
    // on a _WIN32 build, and a caller may pass either system to get the other wording on any
    // build.
    if (system == System::Windows) {
        // Searches by the id field through the projection, giving the end iterator when the id has
        // no Windows form.
        const auto form = std::ranges::find(kWindowsForms, id, &WindowsForm::id);
        if (form != std::end(kWindowsForms))
            return form->texts[static_cast<std::size_t>(languageIndex)];
    }
    // Example: kMessageUnitInUse (790) in English (1) on Linux reads entry 791. The same call on
    // Windows returns the second string of the third kWindowsForms entry instead.
    return TextTable[static_cast<std::size_t>(id + languageIndex)];
}

} // namespace kavlo
