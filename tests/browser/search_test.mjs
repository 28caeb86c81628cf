// A visitor's search in a real browser: headless Chromium opens the Cars search page, fills
// targets, submits the form with the search button and reads the ranked rows of the answer.
//
//   node search_test.mjs SEARCH_URL CHROMIUM [SCREENSHOT_DIR]
//
// Exits 0 when every check holds; prints one line per check.
import { chromium } from 'playwright-core';
import { mkdirSync } from 'node:fs';

const [url, executablePath, shots] = process.argv.slice(2);
if (!url || !executablePath) {
  console.error('usage: node search_test.mjs SEARCH_URL CHROMIUM [SCREENSHOT_DIR]');
  process.exit(2);
}
let failures = 0;
function check(label, ok, detail = '') {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${label}${ok || !detail ? '' : ` (${detail})`}`);
  if (!ok) failures++;
}

const browser = await chromium.launch({
  executablePath,
  headless: true,
  // Keeps Chromium from calling out to its own services (the test machine may have no network).
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  const broken = [];
  const pictures = new Set();
  page.on('response', (response) => {
    if (response.status() >= 400) broken.push(`${response.status()} ${response.url()}`);
    if (response.headers()['content-type'] === 'image/gif') {
      pictures.add(new URL(response.url()).pathname);
    }
  });
  page.on('requestfailed', (request) => broken.push(`failed ${request.url()}`));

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
  check('nothing the pages ask for is missing', broken.length === 0, broken.join(', '));
  if (shots) await page.screenshot({ path: `${shots}/results.png`, fullPage: true });
} finally {
  await browser.close();
}
if (failures) {
  console.log(`${failures} check(s) failed`);
  process.exit(1);
}
console.log('all browser checks passed');
