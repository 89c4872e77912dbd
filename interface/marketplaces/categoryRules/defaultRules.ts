// The rules a new account can load: common 3D-printed products per platform.
export interface DefaultRule {
  platform: "allegro" | "ebay" | "etsy";
  keywords: string;
  categoryFullPath: string;
  categoryExternalId: string;
  priority: number;
}

const rule = (platform: DefaultRule["platform"], keywords: string, categoryFullPath: string, categoryExternalId: string, priority: number): DefaultRule => ({
  platform, keywords, categoryFullPath, categoryExternalId, priority,
});

export const DEFAULT_RULES: readonly DefaultRule[] = [
  rule("allegro", "figurka,figurki,rzeźba,statuetka,posąg,bust", "Kolekcje > Figurki", "261580", 10),
  rule("allegro", "wazon,doniczka,osłonka,planter", "Dom i Ogród > Dekoracje > Wazony", "261157", 10),
  rule("allegro", "organizer,pojemnik,pudełko,box,storage", "Dom i Ogród > Przechowywanie", "261159", 8),
  rule("allegro", "litofan,litophane,lampka,lampa,light", "Dom i Ogród > Oświetlenie", "261155", 8),
  rule("allegro", "brelok,breloczek,keychain,keyring", "Biżuteria i Zegarki > Breloki", "261700", 10),
  rule("allegro", "cosplay,maska,hełm,helmet,armor,zbroja", "Odzież > Kostiumy i przebrania", "261800", 12),
  rule("allegro", "uchwyt,holder,mount,stojak,stand", "Elektronika > Akcesoria", "261300", 6),
  rule("allegro", "gadżet,gadget,zabawka,toy,fidget", "Zabawki", "261900", 8),
  rule("allegro", "narzędzie,tool,klucz,wrench,jig", "Narzędzia", "261400", 6),
  rule("allegro", "filament,pla,petg,abs,tpu,druk 3d", "Elektronika > Drukarki 3D > Filamenty", "261350", 15),
  rule("ebay", "figurka,figurki,figure,statue,bust,miniature", "Collectibles > Decorative Collectibles > Figurines", "60352", 10),
  rule("ebay", "wazon,vase,planter,doniczka,pot", "Home & Garden > Home Décor > Vases", "20625", 10),
  rule("ebay", "cosplay,mask,helmet,armor,prop", "Clothing > Costumes > Accessories", "163147", 12),
  rule("ebay", "organizer,storage,box,container,holder", "Home & Garden > Household Supplies > Storage", "20612", 8),
  rule("ebay", "toy,gadget,fidget,puzzle,game", "Toys & Hobbies > Games", "233", 8),
  rule("ebay", "keychain,keyring,brelok", "Collectibles > Keychains", "3905", 10),
  rule("ebay", "filament,pla,petg,abs,3d printer", "3D Printers & Supplies > 3D Printer Consumables", "183063", 15),
  rule("etsy", "figurka,figurki,figure,statue,sculpture,bust", "Art & Collectibles > Sculpture > Figurines", "1278", 10),
  rule("etsy", "wazon,vase,planter,doniczka,pot,succulent", "Home & Living > Home Décor > Vases", "891", 10),
  rule("etsy", "organizer,storage,desk,holder,stand", "Home & Living > Storage & Organization", "896", 8),
  rule("etsy", "lampka,lamp,light,litophane,nightlight", "Home & Living > Lighting", "893", 8),
  rule("etsy", "brelok,keychain,keyring,charm", "Accessories > Keychains & Lanyards", "196", 10),
  rule("etsy", "cosplay,mask,helmet,armor,prop,costume", "Accessories > Costume Accessories", "197", 12),
  rule("etsy", "cookie cutter,foremka,wykrawacz", "Home & Living > Kitchen & Dining > Bakeware", "900", 12),
  rule("etsy", "gadżet,toy,fidget,puzzle,game,dragon", "Toys & Games > Toys", "1180", 8),
];
