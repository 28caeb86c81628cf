// A visitor's search in a real browser: headless Chromium opens the Cars search page, fills
// targets, submits the form with the search button and reads the ranked rows of the answer; then
// opens the best car's detail page from its row and steps to the next and the last car, each
// checked against the sample database (CARS_DB, read with the sqlite3 program); then the search,
// results and detail pages at 390 and 1280 pixels: no sideways scrolling, every picture loaded,
// and on the phone the form a line per column.
//
//   node search_test.mjs SEARCH_URL CHROMIUM [SCREENSHOT_DIR] [CARS_DB]
//
// Exits 0 when every check holds; prints one line per check.
import { mkdirSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { check, checkLayout, commandLine, failedLoads, finish, launch } from './browser_check.mjs';

const [url, executablePath, shots, carsDb] =
    commandLine('node search_test.mjs SEARCH_URL CHROMIUM [SCREENSHOT_DIR] [CARS_DB]');
const browser = await launch(executablePath);
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  const broken = failedLoads(page);
  const pictures = new Set();
  page.on('response', (response) => {
    if (response.headers()['content-type'] === 'image/gif') {
      pictures.add(new URL(response.url()).pathname);
    }
  });

  await page.goto(url);
  const resultRows = page.locator('tr:has(td a[href*="RowDetail"])');
  check('search page shows the form', await page.locator('input[name="Price"]').count() === 1);
  check('search page has no result rows', await resultRows.count() === 0);
  const button = page.locator('input[type="image"][alt="Zelto Now!"]');
  check('search button picture loads', pictures.has('/ZeltoGraphics/zbutton.gif') &&
        (await button.boundingBox())?.width > 20);
  if (shots) {
    mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: `${shots}/search.png`, fullPage: true });
  }

  await page.fill('input[name="Make"]', 'Honda');
  await page.fill('input[name="Price"]', '9000');
  await page.selectOption('select[name="Colour"]', 'RED');
  await page.selectOption('select[name="RI_Price"]', 'Most');
  await Promise.all([page.waitForNavigation(), button.click()]);

  const count = await resultRows.count();
  check('results page has 20 ranked rows', count === 20, `${count} rows`);
  const ranks = [];
  for (let i = 0; i < count; i++) {
    ranks.push(Number((await resultRows.nth(i).locator('td').first().innerText()).trim()));
  }
  check('ranks are numbers', ranks.every((rank) => Number.isInteger(rank) && rank >= 0 && rank <= 100),
        ranks.join(' '));
  check('best first', ranks.every((rank, i) => i === 0 || rank <= ranks[i - 1]), ranks.join(' '));
  if (count > 0) {
    const best = resultRows.first();
    const cells = await best.locator('td').allInnerTexts();
    check('best row is a red Honda', cells.some((text) => text.trim() === 'Honda') &&
          cells.some((text) => text.trim() === 'Red'), cells.join(' | '));
    const symbols = best.locator('img[src^="/ZeltoIcons/grade"]');
    check('best row shows grade symbols', await symbols.count() >= 2);
    check('grade symbols load', await symbols.first().evaluate(
        (image) => image.complete && image.naturalWidth > 0));
  }
  check('targets kept in the form', await page.inputValue('input[name="Make"]') === 'Honda' &&
        await page.inputValue('input[name="Price"]') === '9000');
  const cookie = (await page.context().cookies()).find((c) => c.name === 'ZeltoKeys');
  check('keys cookie set', !!cookie && /^\|(\d+\|){20}$/.test(cookie.value), cookie?.value);
  if (shots) await page.screenshot({ path: `${shots}/results.png`, fullPage: true });

  // The detail pages: the best row's link, then Next, then Last, with the cookie the results set.
  const keys = cookie ? cookie.value.split('|').filter((key) => key !== '') : [];
  const sql = (query) => carsDb ? execFileSync('sqlite3', [carsDb, query]).toString().trim() : '';
  async function checkCar(label, key) {
    const number = await page.locator('tr:has(td:text-is("Car no.")) td').nth(1).innerText();
    check(`${label}: car ${key}`, number.trim() === key, number);
    const [make, model] = sql(`SELECT Make, Model FROM Cars WHERE Id = ${Number(key)}`).split('|');
    check(`${label}: its make and model`, (await page.title()) === `${make} ${model}`,
          await page.title());
    const photo = page.locator('img[src*="?Binary&"]');
    const src = await photo.getAttribute('src');
    check(`${label}: photo of car ${key}`, !!src && src.endsWith(`&Key=${key}`), src);
    check(`${label}: photo loads`, await photo.evaluate(
        (image) => image.complete && image.naturalWidth > 0));
    const stored = sql(`SELECT lower(hex(Photo)) FROM Cars WHERE Id = ${Number(key)}`);
    const answer = await page.request.get(new URL(src, page.url()).href);
    const bytes = Buffer.from(await answer.body()).toString('hex');
    check(`${label}: the photo is the car's own`, stored === '' ? bytes.startsWith('47494638')
                                                               : bytes === stored,
          `${bytes.length / 2} bytes`);
  }
  await Promise.all([page.waitForNavigation(), resultRows.first().locator('a[href*="RowDetail"]').first().click()]);
  check('detail page opens from the results', page.url().includes('RowDetail'), page.url());
  await checkCar('best row', keys[0]);
  if (shots) await page.screenshot({ path: `${shots}/detail.png`, fullPage: true });
  await Promise.all([page.waitForNavigation(), page.click('a:text-is("Next")')]);
  await checkCar('next', keys[1]);
  await Promise.all([page.waitForNavigation(), page.click('a:text-is("Last")')]);
  await checkCar('last', keys[keys.length - 1]);

  // A misspelt make is named, and its "Did you mean" link repeats the search with the right one.
  await page.goto(url);
  await page.fill('input[name="Make"]', 'Hnoda');
  await page.fill('input[name="Price"]', '9000');
  await Promise.all([page.waitForNavigation(), button.click()]);
  const notice = page.locator('div.zelto-notice');
  const noticeText = (await notice.count()) === 1 ? (await notice.innerText()).trim() : '';
  check('misspelt make is named', noticeText === 'Make: no row has "Hnoda". Did you mean Honda?',
        noticeText);
  const suggestion = notice.locator('a:text-is("Honda")');
  if (await suggestion.count() === 1) {
    await Promise.all([page.waitForNavigation(), suggestion.click()]);
  }
  const suggested = await resultRows.count();
  check('the suggestion ranks rows', suggested === 20 && await notice.count() === 0,
        `${suggested} rows`);
  const bestMake = suggested > 0 ? await resultRows.first().locator('td').allInnerTexts() : [];
  check('the suggestion searches for Honda', bestMake.some((text) => text.trim() === 'Honda'),
        bestMake.join('|'));
  check('nothing the pages ask for is missing', broken.length === 0, broken.join(', '));

  // The three pages of the site at phone and desktop width: the search page, the results of a
  // search and a car's detail page.
  const results = `${url}&Make=Honda&Price=9000&Colour=RED`;
  await checkLayout(browser, url, 'search', shots);
  await checkLayout(browser, results, 'results', shots);
  await checkLayout(browser, `${url.replace('?Table&', '?RowDetail&Page=detail.htz&')}` +
                    `&KeyColumn=Id&Key=${keys[0] ?? 1}`, 'detail', shots);
  // On a phone the form is a line per column: the target input sits beside its column's name.
  const phone = await browser.newPage({ viewport: { width: 390, height: 844 }, isMobile: true });
  await phone.goto(results);
  const name = await phone.locator('th:text-is("Price")').boundingBox();
  const input = await phone.locator('input[name="Price"]').boundingBox();
  check('phone: the Price input is on the line of its name',
        !!name && !!input && Math.abs((name.y + name.height / 2) - (input.y + input.height / 2)) < 12 &&
        input.x > name.x, JSON.stringify({ name, input }));
  await phone.close();
} finally {
  await browser.close();
}
finish('all browser checks passed');
