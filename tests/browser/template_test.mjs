// The sample's template page in a real browser: headless Chromium opens the ranked cars for a
// Honda at about $9,000, checks that every picture on the page loads as an image, pages forward
// and back with the paging links, checks that a hostile ^NAME^ value shows as text, that the
// page fits a 390-pixel phone screen and reads at 390 and 1280 pixels with every picture loaded,
// and that a misspelt make is named in the page's notices.
//
//   node template_test.mjs TEMPLATE_URL CHROMIUM [SCREENSHOT_DIR]
//
// Exits 0 when every check holds; prints one line per check.
import { mkdirSync } from 'node:fs';
import { check, checkLayout, commandLine, failedLoads, finish, launch } from './browser_check.mjs';

const [url, executablePath, shots] =
    commandLine('node template_test.mjs TEMPLATE_URL CHROMIUM [SCREENSHOT_DIR]');
const browser = await launch(executablePath);
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  const broken = failedLoads(page);
  const images = new Map();  // image address -> [status, content type]
  page.on('response', (response) => {
    if (response.request().resourceType() === 'image') {
      images.set(response.url(), [response.status(), response.headers()['content-type'] ?? '']);
    }
  });
  const cars = page.locator('li.car');

  // carsOnPage: the place numbers and names of the cars shown.
  async function carsOnPage() {
    return (await cars.locator('h2').allInnerTexts()).map((text) => text.trim());
  }
  async function photosLoaded(label) {
    const photos = cars.locator('.photo img');
    const count = await photos.count();
    let loaded = 0;
    for (let i = 0; i < count; i++) {
      if (await photos.nth(i).evaluate((image) => image.complete && image.naturalWidth > 0)) loaded++;
    }
    check(`${label}: ${count} photos through Binary, all loaded`, count === 5 && loaded === count,
          `${loaded} of ${count}`);
    const sources = await photos.evaluateAll((list) => list.map((image) => image.src));
    check(`${label}: photo addresses use Binary`, sources.every((src) => src.includes('?Binary&')),
          sources.join(' '));
  }

  await page.goto(url);
  let shown = await carsOnPage();
  check('template page lists five ranked cars', shown.length === 5, shown.join(' | '));
  check('the best car is a Honda', /^1\. \d{4} Honda /.test(shown[0] ?? ''), shown[0]);
  const ranks = (await page.locator('.rank').allInnerTexts()).map(Number);
  check('ranks best first', ranks.every((rank, i) => i === 0 || rank <= ranks[i - 1]),
        ranks.join(' '));
  check('grade icons load', await page.locator('img.grade, img[class="grade"], .match img').first()
      .evaluate((image) => image.complete && image.naturalWidth > 0));
  check('targets summary', (await page.locator('.targets').innerText()).includes("MAKE='Honda'"));
  await photosLoaded('first page');
  if (shots) {
    mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: `${shots}/template.png`, fullPage: true });
  }

  await Promise.all([page.waitForNavigation(), page.click('nav.paging a:has-text("Next")')]);
  shown = await carsOnPage();
  check('Next shows cars 6 to 10', shown.length === 5 && shown[0].startsWith('6.') &&
        shown[4].startsWith('10.'), shown.join(' | '));
  await photosLoaded('second page');
  await Promise.all([page.waitForNavigation(), page.click('nav.paging a:has-text("Last")')]);
  shown = await carsOnPage();
  check('Last shows cars 16 to 20', shown[0]?.startsWith('16.') && shown.length === 5,
        shown.join(' | '));
  check('Next is grey on the last page',
        await page.locator('nav.paging .off:has-text("Next")').count() === 1);
  await Promise.all([page.waitForNavigation(), page.click('nav.paging a:has-text("First")')]);
  shown = await carsOnPage();
  check('First goes back to car 1', shown[0]?.startsWith('1.'), shown.join(' | '));

  // Photos come from the program (200 every time); the static pictures may be revalidated (304).
  const everyImage = [...images.entries()];
  const answered = ([address, [status, type]]) => type.startsWith('image/') &&
      (status === 200 || (status === 304 && !address.includes('?Binary&')));
  check('every image answers 200 with an image type', everyImage.length > 0 &&
        everyImage.some(([address]) => address.includes('?Binary&')) && everyImage.every(answered),
        everyImage.filter((entry) => !answered(entry))
            .map(([address, [status, type]]) => `${status} ${type} ${address}`).join(', '));

  // A hostile value substituted into the template shows as text and runs nothing.
  let alerted = false;
  page.on('dialog', async (dialog) => { alerted = true; await dialog.dismiss(); });
  const hostile = '<img src=x onerror=alert(1)><script>alert(2)</script>';
  await page.goto(`${url.replace(/&Make=[^&]*/, '')}&Make=${encodeURIComponent(hostile)}`);
  const ask = await page.locator('.ask').innerText();
  check('hostile ^MAKE^ value shown as text', ask.includes(hostile), ask);
  check('hostile value runs nothing', !alerted && await page.locator('.ask img, .ask script').count() === 0);

  // A phone: the page fits 390 pixels without scrolling sideways.
  const phone = await browser.newPage({ viewport: { width: 390, height: 844 }, isMobile: true });
  await phone.goto(url);
  const width = await phone.evaluate(() => document.documentElement.scrollWidth);
  check('fits a 390-pixel phone', width <= 390, `${width} pixels wide`);
  if (shots) await phone.screenshot({ path: `${shots}/template-phone.png`, fullPage: true });
  await checkLayout(browser, url, 'template', shots);

  // A misspelt make is named above the cars, with the make it may mean as a link.
  await page.goto(`${url.replace(/&Make=[^&]*/, '')}&Make=Hnoda`);
  const notice = page.locator('div.zelto-notice');
  const noticeText = (await notice.count()) === 1 ? (await notice.innerText()).trim() : '';
  check('template: misspelt make is named', noticeText === 'Make: no row has "Hnoda". Did you mean Honda?',
        noticeText);
  check('nothing the pages ask for is missing',
        broken.filter((entry) => !entry.includes('src=x') && !entry.endsWith('/x')).length === 0,
        broken.join(', '));
} finally {
  await browser.close();
}
finish('all template page checks passed');
